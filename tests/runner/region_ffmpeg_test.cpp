// px_convolution and px_hysteresis against FFmpeg's convolution and hysteresis at 10 and 16 bits,
// where the rules agree, through FFmpeg's own YUV4MPEG2 files of deep samples: the box and the
// binomial 3x3 blurs (FFmpeg's 3x3 matrices with rdiv 1/9 and 1/16: its s * rdiv + 0.5 rounds as
// our (s + d/2) / d does), and the growth of seeds into 0/max masks (FFmpeg writes the growth
// mask's sample where we write max, so the masks are 0 and max).
//
// FFmpeg's convolution treats the first row and the first column of a plane in a way of its own
// (at 8 bits as well, neither repeating nor mirroring the border); everything else of its planes
// repeats the border as ours does, so those two lines are left out of the comparison.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

struct Format {
    DeepFormat deep;
    int chromaShiftX, chromaShiftY;
};
const Format kFormats[] = {{{"yuv420p10le", 1023}, 1, 1}, {{"yuv444p16le", 65535}, 0, 0}};
constexpr int kWidth = 64, kHeight = 32;  // ffmpegNoiseCommand's frame

TEST(RegionFfmpeg, ConvolutionAndHysteresisEqualFfmpegsAtDepth) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir();
    for (const Format& f : kFormats) {
        const char* pixFmt = f.deep.pixFmt;
        SCOPED_TRACE(pixFmt);
        const std::string a = dir + "/a.y4m", seeds = dir + "/seeds.y4m", growth = dir + "/growth.y4m";
        ASSERT_EQ(runShell(ffmpegNoiseCommand(a, f.deep, 1)).status, 0);
        ASSERT_EQ(runShell(ffmpegNoiseCommand(seeds, f.deep, 2, 0.97)).status, 0);
        ASSERT_EQ(runShell(ffmpegNoiseCommand(growth, f.deep, 3, 0.45)).status, 0);

        // Side by side: the box blur, the binomial blur, the grown regions.
        const std::string script = "a = Y4MSource(\"" + a + "\")\nStackHorizontal(a.px_convolution(U=3, V=3), "
                                   "a.px_convolution(\"1 2 1\", \"1 2 1\", U=3, V=3), px_hysteresis(Y4MSource(\"" +
                                   seeds + "\"), Y4MSource(\"" + growth + "\"), U=3, V=3))";
        const std::string box = "1 1 1 1 1 1 1 1 1", binomial = "1 2 1 2 4 2 1 2 1";
        auto convolution = [](const std::string& m, const char* rdiv) {
            std::string c = "convolution=";
            for (int p = 0; p < 3; ++p)
                c += (p ? ":" : "") + std::to_string(p) + "m='" + m + "':" + std::to_string(p) + "rdiv=" + rdiv;
            return c;
        };
        const std::string graph = "[0]split[x][y];[x]" + convolution(box, "1/9") + "[c1];[y]" +
                                  convolution(binomial, "1/16") + "[c2];[1][2]hysteresis[h];[c1][c2][h]hstack=inputs=3";
        std::string ours, theirs;
        ASSERT_NO_FATAL_FAILURE(ourAndFfmpegSamples(script, {a, seeds, growth}, graph, pixFmt, dir, &ours, &theirs));
        ASSERT_EQ(ours.size(), theirs.size());

        size_t at = 0;
        for (int p = 0; p < 3; ++p) {
            const int w = p ? kWidth >> f.chromaShiftX : kWidth, h = p ? kHeight >> f.chromaShiftY : kHeight;
            int compared = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 3 * w; ++x, at += 2) {
                    const int panel = x / w;
                    if (panel < 2 && (y == 0 || x % w == 0)) continue;  // FFmpeg's own first row and column
                    ++compared;
                    const int mine = uint8_t(ours[at]) | uint8_t(ours[at + 1]) << 8;
                    const int peer = uint8_t(theirs[at]) | uint8_t(theirs[at + 1]) << 8;
                    ASSERT_EQ(mine, peer) << (panel == 0 ? "box" : panel == 1 ? "binomial" : "hysteresis")
                                          << ", plane " << p << " at " << x % w << "," << y;
                }
            EXPECT_GT(compared, 2 * w * h);
        }
    }
}

}  // namespace
}  // namespace PellixTest
