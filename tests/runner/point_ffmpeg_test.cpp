// The point filters against FFmpeg's peers at 10 and 16 bits, where the rules agree: px_invert
// against negate, px_logic's and, or, xor, min and max against blend's and, or, xor, darken and
// lighten, on every plane, through FFmpeg's own YUV4MPEG2 files of deep samples.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

const DeepFormat kFormats[] = {{"yuv420p10le", 1023}, {"yuv444p16le", 65535}};

// One run of each side: the six results side by side, px_invert against negate, then px_logic's
// modes against blend's.
TEST(PointFfmpeg, InvertAndLogicEqualNegateAndBlendAtDepth) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir();
    const std::pair<const char*, const char*> modes[] = {
        {"and", "and"}, {"or", "or"}, {"xor", "xor"}, {"min", "darken"}, {"max", "lighten"}};
    for (const DeepFormat& f : kFormats) {
        SCOPED_TRACE(f.pixFmt);
        const std::string a = dir + "/a-" + f.pixFmt + ".y4m", b = dir + "/b-" + f.pixFmt + ".y4m";
        ASSERT_EQ(runShell(ffmpegNoiseCommand(a, f, 1)).status, 0);
        ASSERT_EQ(runShell(ffmpegNoiseCommand(b, f, 2)).status, 0);

        std::string script = "a = Y4MSource(\"" + a + "\")\nb = Y4MSource(\"" + b + "\")\n"
                             "StackHorizontal(a.px_invert(U=3, V=3)";
        std::string graph = "[0]negate[n];";
        std::string stack = "[n]";
        for (size_t i = 0; i < std::size(modes); ++i) {
            script += std::string(", px_logic(a, b, mode=\"") + modes[i].first + "\", U=3, V=3)";
            const std::string label = "[m" + std::to_string(i) + "]";
            graph += std::string("[0][1]blend=all_mode=") + modes[i].second + label + ";";
            stack += label;
        }
        script += ")";
        graph += stack + "hstack=inputs=" + std::to_string(std::size(modes) + 1);
        std::string ours, theirs;
        ASSERT_NO_FATAL_FAILURE(ourAndFfmpegSamples(script, {a, b}, graph, f.pixFmt, dir, &ours, &theirs));
        EXPECT_TRUE(ours == theirs) << "negate, and, or, xor, darken and lighten side by side: "
                                    << ours.size() << " bytes, " << theirs.size() << " expected";
    }
}

}  // namespace
}  // namespace PellixTest
