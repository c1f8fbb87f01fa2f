// The shipped example scripts run as they are, and the script guide shows the one it explains as it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

const std::string kExamples = std::string(PELLIX_SOURCE_DIR) + "/examples";

TEST(Examples, EveryScriptRunsFromAnyWorkingDirectory) {
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (entry.path().extension() != ".pxs") continue;
        ++scripts;
        const std::string out = scratchDir() + "/out.y4m";
        // Running from / makes a script fail here if it finds its files only from the working
        // directory.
        const RunnerResult r = runShell("cd / && $PELLIX run '" + entry.path().string() + "' --count 3 -o '" + out + "'");
        ASSERT_EQ(r.status, 0) << entry.path() << ": " << r.err;
        // A script must give at least three frames: a shorter clip ends before --count 3 is met.
        EXPECT_EQ(parseY4M(readFile(out)).frames.size(), 3u) << entry.path();
    }
    // With no scripts the loop would check nothing and still pass.
    EXPECT_GT(scripts, 0) << "no scripts in " << kExamples;
}

TEST(Examples, TheScriptGuideShowsMasksPxsAsItIs) {
    const std::string script = readFile(kExamples + "/masks.pxs");
    ASSERT_FALSE(script.empty());
    const std::string readme = readFile(std::string(PELLIX_SOURCE_DIR) + "/docs/scripts.md");
    // The match is byte for byte, and the closing fence follows the script directly, so masks.pxs
    // must end with a newline.
    EXPECT_NE(readme.find("`examples/masks.pxs`:\n\n```\n" + script + "```\n"), std::string::npos);
}

// Each picture of the README's tour is frame 12 of the script shown above it. PELLIX_WRITE_DOCS=1
// writes the pictures instead.
TEST(Examples, TheReadmeTourShowsWhatItsScriptsMake) {
    const std::string readme = readFile(std::string(PELLIX_SOURCE_DIR) + "/README.md");
    const char* writing = std::getenv("PELLIX_WRITE_DOCS");
    int pictures = 0;
    for (size_t at = readme.find("](docs/tour-"); at != std::string::npos; at = readme.find("](docs/tour-", at + 1)) {
        const std::string picture = readme.substr(at + 2, readme.find(')', at) - at - 2);
        // Searching backwards finds the closing fence first; starting again at close - 1 keeps the
        // second search from finding that same fence. Both fences must be bare, as one with a
        // language tag does not match.
        const size_t close = readme.rfind("```\n", at), open = readme.rfind("```\n", close - 1);
        ASSERT_NE(open, std::string::npos) << picture << " has no script above it";
        const std::string script = readme.substr(open + 4, close - open - 4);
        // When writing, this is the shown picture itself, so the comparison below reads one file
        // twice and cannot differ.
        const std::string made = writing && std::string(writing) == "1" ? std::string(PELLIX_SOURCE_DIR) + "/" + picture
                                                                         : scratchDir() + "/tour.png";
        const RunnerResult r = runPellix({"snapshot", "-e", script, "--frame", "12", "--rgb", "-o", made});
        ASSERT_EQ(r.status, 0) << picture << ": " << r.err;
        const Png ours = readPng(made), shown = readPng(std::string(PELLIX_SOURCE_DIR) + "/" + picture);
        EXPECT_GT(ours.width, 0u) << picture;
        // Decoded pixels are compared, so a PNG compressed differently still matches.
        EXPECT_TRUE(ours.width == shown.width && ours.height == shown.height && ours.pixels == shown.pixels)
            << picture << " is not what its script makes";
        ++pictures;
    }
    EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace PellixTest
