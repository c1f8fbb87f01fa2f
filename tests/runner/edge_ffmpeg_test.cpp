// px_edge against FFmpeg's sobel, prewitt and roberts at 8, 10 and 16 bits, where the rules agree:
// on pictures that vary along one direction only, whose first two (and last two) rows and columns
// are equal (FFmpeg mirrors the first row and column where px_edge repeats them). There the full
// 3x3 operators' square root is the magnitude of one direction: sobel gives 4 times and prewitt
// 3 times px_edge's sobel sum, and roberts of the picture turned half a turn gives √2 times
// px_edge's roberts sum across columns. Every plane, through FFmpeg's own YUV4MPEG2 files.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

struct Format {
    const char* pixFmt;
    int max;
};
const Format kFormats[] = {{"yuv420p", 255}, {"yuv420p10le", 1023}, {"yuv444p16le", 65535}};

// A frame whose samples are a hash of the column (axis "X") or the row ("Y"), clamped so that the
// first two and the last two are equal, over the whole range; each plane its own hash.
std::string makeStripes(const std::string& path, const Format& f, const char* axis) {
    const std::string m = std::to_string(f.max + 1);
    const std::string a = std::string(axis), extent = a == "X" ? "W" : "H";
    const std::string c = "clip(" + a + ",1," + extent + "-2)";
    auto hash = [&](int p, int q) {
        return "'mod(pow(" + c + ",2)*" + std::to_string(p) + "+" + c + "*" + std::to_string(q) + "," + m + ")'";
    };
    return "ffmpeg -v error -f lavfi -i \"color=black:s=64x32:r=25,format=" + std::string(f.pixFmt) +
           ",geq=lum=" + hash(7919, 104729) + ":cb=" + hash(6007, 3571) + ":cr=" + hash(9973, 77) +
           "\" -frames:v 1 -strict -1 -f yuv4mpegpipe -y " + path;
}

// One run of each side, the results side by side: sobel across columns and down rows against
// FFmpeg's sobel and prewitt, roberts across columns against FFmpeg's roberts turned, and the
// thresholds against a table after FFmpeg's sobel.
TEST(EdgeFfmpeg, SobelAndRobertsEqualFfmpegsOperatorsWhereTheyAgree) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir();
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.pixFmt);
        const std::string x = dir + "/x-" + f.pixFmt + ".y4m", y = dir + "/y-" + f.pixFmt + ".y4m";
        ASSERT_EQ(runShell(makeStripes(x, f, "X")).status, 0);
        ASSERT_EQ(runShell(makeStripes(y, f, "Y")).status, 0);

        const std::string max = std::to_string(f.max), t1 = std::to_string(f.max / 10), t2 = std::to_string(f.max / 3);
        const std::string raw = "thY1=0, thY2=" + max + ", thC1=0, thC2=" + max + ", U=3, V=3";
        const std::string cut = "thY1=" + t1 + ", thY2=" + t2 + ", thC1=" + t1 + ", thC2=" + t2 + ", U=3, V=3";
        const std::string script = "x = Y4MSource(\"" + x + "\")\ny = Y4MSource(\"" + y + "\")\n" +
                                   "StackHorizontal(x.px_edge(" + raw + "), y.px_edge(" + raw + "), y.px_edge(" + raw +
                                   "), x.px_edge(\"roberts\", " + raw + "), x.px_edge(" + cut + "))";
        const std::string rule = "'if(lte(val," + t1 + "),0,if(gt(val," + t2 + ")," + max + ",val))'";
        // The scale of roberts is 1 / (2√2) raised by a millionth: single precision rounds
        // √2 × d × 1 / (2√2) itself below d / 2 for some even d.
        const std::string graph =
            "[0]split=3[x0][x1][x2];[1]split[y0][y1];[x0]sobel=scale=0.125[a];[y0]sobel=scale=0.125[b];"
            "[y1]prewitt=scale=0.16666667[c];[x1]hflip,vflip,roberts=scale=0.35355374,hflip,vflip[d];"
            "[x2]sobel=scale=0.125,lut=c0=" + rule + ":c1=" + rule + ":c2=" + rule + "[e];"
            "[a][b][c][d][e]hstack=inputs=5";
        std::string ours, theirs;
        ASSERT_NO_FATAL_FAILURE(ourAndFfmpegSamples(script, {x, y}, graph, f.pixFmt, dir, &ours, &theirs));
        EXPECT_TRUE(ours == theirs) << "sobel, sobel of rows, prewitt of rows, roberts, thresholds side by side: "
                                    << ours.size() << " bytes, " << theirs.size() << " expected";
    }
}

}  // namespace
}  // namespace PellixTest
