/*
 * Finds programs and runs them as child processes, reducing every outcome to one success flag. The
 * path is resolved in the parent, then a forked child redirects its standard streams, optionally
 * pins itself and executes the program. The parent blocks until that child ends, so calls from one
 * thread run one after another.
 */
#include "processes.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace PellixBench {

std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With <=, a trailing colon still yields a last, empty entry, which means the current
    // directory: "/bin:" tries /bin, then ".".
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        // Without this break, npos + 1 would wrap to 0 and restart the search.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

bool runProgram(const std::vector<std::string>& argv, const std::string& errorPath, int cpu) {
    if (argv.empty()) return false;
    const std::string program = findProgram(argv[0]);
    if (program.empty()) return false;
    // Everything the child needs is made before fork: between fork and exec it only makes
    // system calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    cpu_set_t one;
    CPU_ZERO(&one);
    if (cpu >= 0) CPU_SET(cpu, &one);

    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit status 127 reaches the parent as an ordinary failure.
        if (null < 0 || err < 0) ::_exit(127);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (cpu >= 0) ::sched_setaffinity(0, sizeof one, &one);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    // A child killed by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace PellixBench
