// The installed tree: cmake --install into a temporary prefix, the installed runner finding its
// module without --plugin (after the tree has moved, too), and the man page and bash completion
// keeping up with the options the runner takes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "host/core/cpu_features.h"
#include "runner/runner_process.h"

namespace PellixTest {
namespace {

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// The options a text names: words of letters and dashes that start with a dash at the start of
// a word ("--threads", "-e"), not inside one ("parameter-type").
std::vector<std::string> optionsIn(const std::string& text) {
    auto wordChar = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && wordChar(text[i - 1]))) continue;
        size_t end = i + 1;
        if (end < text.size() && text[end] == '-') ++end;
        if (end >= text.size() || text[end] < 'a' || text[end] > 'z') continue;
        while (end < text.size() && wordChar(text[end])) ++end;
        found.push_back(text.substr(i, end - i));
        i = end;
    }
    return found;
}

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
        const std::vector<std::string> lines = splitAt(version.out, '\n');
        ASSERT_EQ(lines.size(), 2u) << version.out;
        EXPECT_EQ(lines[0].rfind("pellix ", 0), 0u) << version.out;
        // The installed module, found from the runner's own folder, and there.
        const std::string module = lines[1];
        EXPECT_EQ(module.rfind("module: " + prefix + "/lib", 0), 0u) << version.out;
        const std::string tail = "/pellix/pellix.so";
        EXPECT_TRUE(module.size() > tail.size() && module.compare(module.size() - tail.size(), tail.size(), tail) == 0)
            << version.out;

        const RunnerResult eval = runShell(shellQuoted(runner) + " eval -e 'px_polish(\"x*2\")'");
        EXPECT_EQ(eval.status, 0) << eval.err;
        EXPECT_EQ(eval.out, "x 2 * \n");
        // The farm beside it drives this runner: it asks it what the script is before any cluster.
        if (::access("/usr/bin/python3", X_OK) == 0) {
            const RunnerResult farm = runShell("PATH=/usr/bin:/bin " + shellQuoted(prefix + "/bin/pellix-farm") +
                                               " --scheduler tcp://127.0.0.1:9 -e '\"text\"' -o " +
                                               shellQuoted(scratchDir() + "/out.mkv"));
            EXPECT_EQ(farm.status, 1) << farm.err;
            EXPECT_EQ(farm.err, "pellix-farm: the script's value is a string, not a clip\n");
        }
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
    // help completes the names the runner's own index lists.
    const std::string runner = shellQuoted(installedPrefix() + "/bin/pellix");
    EXPECT_EQ(completions(runner + " help px_ex"), (std::set<std::string>{"px_expand", "px_expr"}));
    EXPECT_EQ(completions(runner + " help form"), (std::set<std::string>{"formats"}));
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
    // roff writes a dash as \-.
    std::string manPage;
    for (char c : readFile(std::string(PELLIX_SOURCE_DIR) + "/docs/pellix.1"))
        if (c == '-' && !manPage.empty() && manPage.back() == '\\') manPage.back() = '-';
        else manPage += c;
    for (const char* command : {"functions", "help", "eval", "run", "snapshot", "join", "demo"}) {
        const RunnerResult help = runPellix({command, "--help"});
        ASSERT_EQ(help.status, 0) << command;
        const std::set<std::string> offered = completions(std::string("pellix ") + command + " -");
        for (const std::string& name : optionsIn(help.out)) {
            if (name == "-h") continue;  // the short spelling of --help, which both list
            EXPECT_TRUE(offered.count(name)) << command << " " << name << " is not completed";
            EXPECT_NE(manPage.find(name), std::string::npos) << name << " is not in docs/pellix.1";
        }
    }
}

}  // namespace
}  // namespace PellixTest
