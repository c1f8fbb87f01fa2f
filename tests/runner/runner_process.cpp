/*
 * Runs the pellix executable or a shell line as a child process, feeds its standard input and
 * collects its output, status and peak memory. The pellix and shell helpers differ only in the
 * argument list they build; runProcess does the work for both. The other helpers make and take
 * apart YUV4MPEG2 streams, with chromaPlanesOf giving writer and parser the same plane layout, and
 * prepare comparisons with ffmpeg. Scratch directories share one root that lives until the test
 * program ends.
 */
#include "runner/runner_process.h"

#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace PellixTest {

namespace {

// `signalWhen`, if given, is asked after every read (and every 10 ms); the first time it says
// yes, the process gets `signal`.
RunnerResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                        const std::function<bool(const RunnerResult&)>& signalWhen = {}, int signal = 0) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
    // Writing to a child that has already exited would otherwise kill the test program; ignored,
    // the signal becomes a failed write that the loop below handles. The setting stays for the
    // rest of the program.
    std::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The runner starts as from a terminal, whatever this test program was started with: a
        // test run in the background has SIGINT ignored, and the runner would keep it so.
        for (int s : {SIGINT, SIGTERM, SIGPIPE}) std::signal(s, SIG_DFL);
        // A blocked-signal mask survives fork and exec, so it is emptied too, or a signal sent by
        // a test might never arrive.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The child must not keep in[1] in particular: while it held a write end of its own input,
        // it would never read end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execv wants a null-terminated array and does not search PATH, so argv[0] has to be a
        // path. If it fails, the child leaves with 127, as a shell does for a command it cannot
        // find.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    RunnerResult r;
    size_t written = 0;
    // Closing at once gives the child an empty input, and -1 marks the end as closed for the rest
    // of the function.
    if (input.empty()) { ::close(in[1]); in[1] = -1; }
    // The loop runs until both outputs reach end of file, not until the child exits. That works
    // because the parent closed its own copies of the write ends; a process started by the child
    // that keeps them open prolongs the loop.
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3];
        int count = 0;
        if (outOpen) fds[count++] = {out[0], POLLIN, 0};
        if (errOpen) fds[count++] = {err[0], POLLIN, 0};
        if (in[1] >= 0) fds[count++] = {in[1], POLLOUT, 0};
        // Input and both outputs are served from one poll, since a child stuck on a full output
        // pipe would stop reading its input. The 10 ms limit lets signalWhen be asked even while
        // the child is silent.
        const int ready = ::poll(fds, count, signalWhen ? 10 : -1);
        // The child is not reaped before wait4, so pid still names it even if it has just exited.
        // Clearing `signal` makes this happen once.
        if (signalWhen && signal && signalWhen(r)) {
            ::kill(pid, signal);
            signal = 0;
        }
        if (ready <= 0) continue;
        for (int i = 0; i < count; ++i) {
            // Hang-ups and errors are reported here without being asked for; the read or write
            // that follows turns them into an end.
            if (!fds[i].revents) continue;
            if (fds[i].fd == in[1]) {
                const ssize_t n = ::write(in[1], input.data() + written, std::min<size_t>(65536, input.size() - written));
                if (n > 0) written += static_cast<size_t>(n);
                // Closing tells the child that the input is complete. A failed write ends the
                // feeding only, as a program may stop reading early and still succeed.
                if (n < 0 || written == input.size()) { ::close(in[1]); in[1] = -1; }
                continue;
            }
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == out[0] ? r.out : r.err;
            if (n > 0) target.append(buffer, static_cast<size_t>(n));
            else (fds[i].fd == out[0] ? outOpen : errOpen) = false;
        }
    }
    if (in[1] >= 0) ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    // wait4 gives the usage of this child, where getrusage would give the largest over all
    // children so far. A child killed by SIGINT (2) yields status 130.
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peakKilobytes = usage.ru_maxrss;
    return r;
}

struct ScratchRoot {
    std::string path;
    ScratchRoot() {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/pellix-runner-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~ScratchRoot() {
        // With an error code, remove_all reports a failure there instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

namespace {

std::vector<std::string> runnerArgv(const std::vector<std::string>& args) {
    // The module just built, unless the test names one itself (an option is taken once).
    std::vector<std::string> argv{PELLIX_RUNNER_PATH};
    if (std::find(args.begin(), args.end(), "--plugin") == args.end())
        argv.insert(argv.end(), {"--plugin", PELLIX_MODULE_PATH});
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

RunnerResult runPellix(const std::vector<std::string>& args, const std::string& input) {
    return runProcess(runnerArgv(args), input);
}

RunnerResult runPellixSignalled(const std::vector<std::string>& args, int signal,
                                const std::function<bool(const RunnerResult&)>& when) {
    return runProcess(runnerArgv(args), "", when, signal);
}

int framesInProgress(const std::string& err) {
    // Progress lines overwrite each other after a carriage return, so the text after the last one
    // is the newest: "\r5 ...\r12 ..." gives 12.
    const size_t line = err.rfind('\r');
    return line == std::string::npos ? 0 : std::atoi(err.c_str() + line + 1);
}

RunnerResult runShell(const std::string& command, const std::string& input) {
    // PELLIX holds the path and the --plugin option together, so commands use $PELLIX unquoted and
    // rely on word splitting. With pipefail a failure early in a pipeline still reaches the
    // status.
    const std::string line = std::string("PELLIX='") + PELLIX_RUNNER_PATH + " --plugin " + PELLIX_MODULE_PATH + "'; " + command;
    return runProcess({"/bin/bash", "-c", "set -o pipefail; " + line}, input);
}

std::string scratchDir() {
    static ScratchRoot root;
    static int counter = 0;
    const std::string dir = root.path + "/" + std::to_string(counter++);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so a process started next sees all
    // the bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

ChromaPlanes chromaPlanesOf(const std::string& tags, int width, int height) {
    std::istringstream fields(tags);
    std::string f;
    while (fields >> f) {
        if (f.size() < 2 || f[0] != 'C') continue;
        // A deep tag is the layout's with "p" and the depth (C420p10), or Cmono and the depth.
        const size_t depthAt = f.compare(0, 5, "Cmono") == 0 ? 5 : f.find('p') == 4 ? 5 : f.size();
        // Only digits after the "p" make a tag deep: C420p10 has two bytes a sample, while
        // C420paldv, with a "p" in the same place, keeps one.
        const bool deep = depthAt < f.size() && f.find_first_not_of("0123456789", depthAt) == std::string::npos;
        const int bytes = deep ? 2 : 1;
        if (f.compare(0, 4, "C444") == 0) return {width, height, 2, bytes};
        if (f.compare(0, 4, "C422") == 0) return {width / 2, height, 2, bytes};
        if (f.compare(0, 4, "C411") == 0) return {width / 4, height, 2, bytes};
        if (f.compare(0, 5, "Cmono") == 0) return {0, 0, 0, bytes};
        if (f.compare(0, 4, "C420") == 0) return {width / 2, height / 2, 2, bytes};
    }
    return {width / 2, height / 2, 2, 1};
}

void ourAndFfmpegSamples(const std::string& script, const std::vector<std::string>& inputs, const std::string& graph,
                         const std::string& pixFmt, const std::string& dir, std::string* ours, std::string* theirs) {
    const std::string written = dir + "/ours.y4m";
    RunnerResult r = runPellix({"run", "-e", script, "-o", written});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string command = "ffmpeg -v error";
    for (const std::string& input : inputs) command += " -i " + input;
    const RunnerResult peer =
        runShell(command + " -filter_complex \"" + graph + "\" -f rawvideo -pix_fmt " + pixFmt + " -");
    ASSERT_EQ(peer.status, 0) << peer.err;
    // Two empty outputs would compare as equal, so ffmpeg must have produced something.
    ASSERT_FALSE(peer.out.empty());
    r = runShell("ffmpeg -v error -i " + written + " -f rawvideo -pix_fmt " + pixFmt + " -");
    ASSERT_EQ(r.status, 0) << r.err;
    *ours = r.out;
    *theirs = peer.out;
}

std::string ffmpegNoiseCommand(const std::string& path, const DeepFormat& f, int seed, double maskAbove) {
    const std::string m = std::to_string(f.max);
    // With seed 1 the planes use random(3), random(4) and random(5). For a mask, gt gives 0 or 1,
    // so the product is 0 or the largest sample. The single quotes keep the commas inside from
    // splitting the filter graph.
    auto plane = [&](int k) {
        const std::string r = "random(" + std::to_string(3 * seed + k) + ")";
        return maskAbove > 0 ? "'gt(" + r + "," + std::to_string(maskAbove) + ")*" + m + "'" : "'" + r + "*" + m + "'";
    };
    return "ffmpeg -v error -f lavfi -i \"color=black:s=64x32:r=25,format=" + std::string(f.pixFmt) +
           ",geq=lum=" + plane(0) + ":cb=" + plane(1) + ":cr=" + plane(2) +
           "\" -frames:v 1 -strict -1 -f yuv4mpegpipe -y " + path;
}

std::string makeY4M(int width, int height, int frames, const std::string& tags) {
    std::string s = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " " + tags + "\n";
    const ChromaPlanes chroma = chromaPlanesOf(tags, width, height);
    for (int n = 0; n < frames; ++n) {
        s += "FRAME\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) s += static_cast<char>((x * 3 + y * 5 + n * 7) & 0xFF);
        // The factor p makes the two chroma planes differ: at x=3, y=1, n=1 they hold 79 and 82.
        // Cmono has no chroma planes and skips this loop.
        for (int p = 1; p <= chroma.count; ++p)
            for (int y = 0; y < chroma.height; ++y)
                for (int x = 0; x < chroma.width; ++x) s += static_cast<char>((x * p + y + n * 11 + 64) & 0xFF);
    }
    return s;
}

ParsedY4M parseY4M(const std::string& bytes) {
    ParsedY4M r;
    const size_t nl = bytes.find('\n');
    if (bytes.compare(0, 10, "YUV4MPEG2 ") != 0 || nl == std::string::npos) return r;
    r.header = bytes.substr(0, nl);
    long w = 0, h = 0;
    std::istringstream fields(r.header.substr(10));
    std::string f;
    while (fields >> f) {
        if (f[0] == 'W') w = std::atol(f.c_str() + 1);
        if (f[0] == 'H') h = std::atol(f.c_str() + 1);
    }
    const ChromaPlanes chroma = chromaPlanesOf(r.header, static_cast<int>(w), static_cast<int>(h));
    // For 64x48 in 4:2:0 this is 3072 + 2 * 32 * 24 = 4608 bytes.
    const size_t frameBytes =
        static_cast<size_t>(w * h + chroma.count * chroma.width * chroma.height) * static_cast<size_t>(chroma.bytes);
    size_t pos = nl + 1;
    while (pos < bytes.size()) {
        const size_t end = bytes.find('\n', pos);
        if (end == std::string::npos || bytes.compare(pos, 5, "FRAME") != 0) break;
        pos = end + 1;
        // Payloads are taken by size because samples may contain newlines. A last frame cut short
        // is still added, only shorter, so a frame count does not prove a stream whole.
        r.frames.push_back(bytes.substr(pos, frameBytes));
        pos += frameBytes;
    }
    return r;
}

Png readPng(const std::string& path) {
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    out.width = image.width;
    out.height = image.height;
    out.channels = PNG_IMAGE_PIXEL_CHANNELS(image.format);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // The format stays as the file's header gave it, and a stride of 0 means rows without padding.
    // A failed read returns a fresh Png, not one with sizes but no valid pixels.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return Png{};
    return out;
}

bool haveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace PellixTest

namespace PellixTest {

std::string withFrameParameters(std::string y4m, const std::vector<std::string>& parameters) {
    size_t at = 0;
    for (const std::string& p : parameters) {
        at = y4m.find("FRAME\n", at);
        if (!p.empty()) y4m.replace(at, 6, "FRAME " + p + "\n");
        // Both "FRAME\n" and "FRAME " are six bytes, so the search resumes past this line either
        // way. The stream needs at least as many plain FRAME lines as there are parameters.
        at += 6;
    }
    return y4m;
}

std::vector<std::string> frameLines(const std::string& y4m) {
    std::vector<std::string> lines;
    // The lines are found by text, not by frame size, so the samples must not spell FRAME
    // themselves.
    for (size_t pos = y4m.find("FRAME"); pos != std::string::npos; pos = y4m.find("FRAME", pos + 1))
        lines.push_back(y4m.substr(pos, y4m.find('\n', pos) - pos));
    return lines;
}

}  // namespace PellixTest
