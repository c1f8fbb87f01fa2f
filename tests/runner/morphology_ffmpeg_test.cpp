// px_expand and px_inpand against FFmpeg's dilation and erosion at 8, 10 and 16 bits, where the
// rules agree: the maximum (minimum) of the fixed neighbourhoods, limited by the plane's
// threshold, on every plane, through FFmpeg's own YUV4MPEG2 files. FFmpeg names a neighbourhood
// by a mask of the eight neighbours (1 top left, 2 top, 4 top right, 8 left, 16 right, 32 bottom
// left, 64 bottom, 128 bottom right); at the picture's edges both take the neighbours inside.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

const DeepFormat kFormats[] = {{"yuv420p", 255}, {"yuv420p10le", 1023}, {"yuv444p16le", 65535}};

// One run of each side: every case side by side.
TEST(MorphologyFfmpeg, ExpandAndInpandEqualDilationAndErosion) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir();
    struct Case {
        const char* mode;
        int coordinates;
    };
    const Case modes[] = {{"square", 255}, {"horizontal", 8 + 16}, {"vertical", 2 + 64}, {"both", 2 + 8 + 16 + 64}};
    for (const DeepFormat& f : kFormats) {
        SCOPED_TRACE(f.pixFmt);
        const std::string in = dir + "/noise-" + f.pixFmt + ".y4m";
        ASSERT_EQ(runShell(ffmpegNoiseCommand(in, f, 4)).status, 0);
        // Unlimited, then limits of a seventh of the range in luma and a tenth in chroma.
        const int thY = f.max / 7, thC = f.max / 10;
        const std::string limits = ", thY=" + std::to_string(thY) + ", thC=" + std::to_string(thC);
        const std::string thresholds = ":threshold0=" + std::to_string(thY) + ":threshold1=" + std::to_string(thC) +
                                       ":threshold2=" + std::to_string(thC);
        std::string script = "a = Y4MSource(\"" + in + "\")\nStackHorizontal(";
        std::string graph = "[0]split=" + std::to_string(4 * std::size(modes));
        std::string filters, stack;
        int n = 0;
        for (bool expand : {true, false})
            for (const Case& m : modes)
                for (bool limited : {false, true}) {
                    script += std::string(n ? ", " : "") + "a.px_" + (expand ? "expand" : "inpand") + "(mode=\"" +
                              m.mode + "\"" + (limited ? limits : "") + ", U=3, V=3)";
                    const std::string label = std::to_string(n++);
                    graph += "[s" + label + "]";
                    filters += ";[s" + label + "]" + (expand ? "dilation" : "erosion") +
                               "=coordinates=" + std::to_string(m.coordinates) + (limited ? thresholds : "") +
                               "[m" + label + "]";
                    stack += "[m" + label + "]";
                }
        script += ")";
        graph += filters + ";" + stack + "hstack=inputs=" + std::to_string(n);
        std::string ours, theirs;
        ASSERT_NO_FATAL_FAILURE(ourAndFfmpegSamples(script, {in}, graph, f.pixFmt, dir, &ours, &theirs));
        EXPECT_TRUE(ours == theirs) << "expand then inpand, square, horizontal, vertical and both, each unlimited "
                                            "and limited, side by side: "
                                    << ours.size() << " bytes, " << theirs.size() << " expected";
    }
}

}  // namespace
}  // namespace PellixTest
