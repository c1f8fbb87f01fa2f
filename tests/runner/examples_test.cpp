// The shipped example scripts run as they are, and the script guide shows the one it explains as it is.
#include <gtest/gtest.h>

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
        const RunnerResult r = runShell("cd / && $PELLIX run '" + entry.path().string() + "' --count 3 -o '" + out + "'");
        ASSERT_EQ(r.status, 0) << entry.path() << ": " << r.err;
        EXPECT_EQ(parseY4M(readFile(out)).frames.size(), 3u) << entry.path();
    }
    EXPECT_GT(scripts, 0) << "no scripts in " << kExamples;
}

TEST(Examples, TheScriptGuideShowsMasksPxsAsItIs) {
    const std::string script = readFile(kExamples + "/masks.pxs");
    ASSERT_FALSE(script.empty());
    const std::string readme = readFile(std::string(PELLIX_SOURCE_DIR) + "/docs/scripts.md");
    EXPECT_NE(readme.find("`examples/masks.pxs`:\n\n```\n" + script + "```\n"), std::string::npos);
}

}  // namespace
}  // namespace PellixTest
