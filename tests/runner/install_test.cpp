// The installed tree: cmake --install into a temporary prefix, the installed runner finding its
// module without --plugin (after the tree has moved, too), and the man page and bash completion
// keeping up with the options the runner takes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/cpu_features.h"
#include "runner/runner_process.h"

namespace PellixTest {
namespace {

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c != separator) part += c;
        else if (!part.empty()) parts.push_back(part), part.clear();
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// Installs the build once per test program; the path of the prefix.
const std::string& installedPrefix() {
    static const std::string prefix = [] {
        const std::string dir = scratchDir() + "/prefix";
        const RunnerResult r = runShell(shellQuoted(PELLIX_CMAKE_COMMAND) + " --install " +
                                        shellQuoted(PELLIX_BINARY_DIR) + " --prefix " + shellQuoted(dir));
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return dir;
    }();
    return prefix;
}

TEST(Install, TheInstalledRunnerFindsItsModuleWhereverTheTreeMoves) {
    const std::string moved = scratchDir() + "/moved";
    const RunnerResult copy = runShell("cp -a " + shellQuoted(installedPrefix()) + " " + shellQuoted(moved));
    ASSERT_EQ(copy.status, 0) << copy.err;
    for (const std::string& prefix : {installedPrefix(), moved}) {
        const std::string runner = prefix + "/bin/pellix";
        const RunnerResult version = runShell(shellQuoted(runner) + " --version");
        ASSERT_EQ(version.status, 0) << version.err;
        const std::regex expected("pellix [0-9]+\\.[0-9]+\\.[0-9]+\nmodule: " + prefix + "/lib[^/]*(/[^/]+)?/pellix/pellix\\.so\n");
        EXPECT_TRUE(std::regex_match(version.out, expected)) << version.out;

        const RunnerResult eval = runShell(shellQuoted(runner) + " eval -e 'px_polish(\"x*2\")'");
        EXPECT_EQ(eval.status, 0) << eval.err;
        EXPECT_EQ(eval.out, "x 2 * \n");
    }
    for (const char* file : {"share/man/man1/pellix.1", "share/bash-completion/completions/pellix"})
        EXPECT_FALSE(readFile(installedPrefix() + "/" + file).empty()) << file;
}

TEST(Install, VersionNamesTheModuleItWouldLoadWithoutLoadingIt) {
    const RunnerResult given = runPellix({"--version", "--plugin", "/nonexistent/pellix.so"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_NE(given.out.find("\nmodule: /nonexistent/pellix.so (not found)\n"), std::string::npos) << given.out;
    const RunnerResult built = runPellix({"--version"});
    EXPECT_NE(built.out.find(std::string("\nmodule: ") + PELLIX_MODULE_PATH + "\n"), std::string::npos) << built.out;
}

// What the installed completion offers for a command line whose last word is being typed.
std::set<std::string> completions(const std::string& line) {
    const std::string script = "source " + shellQuoted(installedPrefix() + "/share/bash-completion/completions/pellix") +
                               "; COMP_WORDS=(" + line + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                               "[[ " + shellQuoted(line) + " == *' ' ]] && COMP_WORDS+=('') && COMP_CWORD=$((COMP_CWORD + 1)); "
                               "_pellix; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const RunnerResult r = runShell(script);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> words = splitAt(r.out, '\n');
    return {words.begin(), words.end()};
}

TEST(Install, CompletionOffersCommandsAndValues) {
    EXPECT_EQ(completions("pellix sn"), std::set<std::string>{"snapshot"});
    EXPECT_EQ(completions("pellix snapshot --plane "), (std::set<std::string>{"y", "u", "v", "all"}));
    EXPECT_EQ(completions("pellix --cpu mmx run --th"), std::set<std::string>{"--threads"});
    EXPECT_EQ(completions("pellix demo --r"), std::set<std::string>{});
    // --cpu offers the host's own feature names, also after a comma.
    std::set<std::string> cpu{"native", "none"}, afterComma;
    for (const std::string& name : splitAt(PellixHost::cpuFeatureNames(), ',')) {
        cpu.insert(name);
        afterComma.insert("mmx," + name);
    }
    EXPECT_EQ(completions("pellix --cpu "), cpu);
    EXPECT_EQ(completions("pellix --cpu mmx,"), afterComma);
}

// Every option a command's --help names is in the man page and among the completions of that
// command: a new option that misses either fails here.
TEST(Install, ManPageAndCompletionKnowEveryOptionOfEveryCommand) {
    std::string manPage = readFile(std::string(PELLIX_SOURCE_DIR) + "/docs/pellix.1");
    manPage = std::regex_replace(manPage, std::regex("\\\\-"), "-");
    const std::regex option("(^|[^a-z-])(--?[a-z][a-z-]*)");
    for (const char* command : {"functions", "eval", "run", "snapshot", "demo"}) {
        const RunnerResult help = runPellix({command, "--help"});
        ASSERT_EQ(help.status, 0) << command;
        const std::set<std::string> offered = completions(std::string("pellix ") + command + " -");
        for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it) {
            const std::string name = (*it)[2];
            if (name == "-h") continue;  // the short spelling of --help, which both list
            EXPECT_TRUE(offered.count(name)) << command << " " << name << " is not completed";
            EXPECT_NE(manPage.find(name), std::string::npos) << name << " is not in docs/pellix.1";
        }
    }
}

}  // namespace
}  // namespace PellixTest
