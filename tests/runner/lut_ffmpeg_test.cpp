// px_lut against FFmpeg's lut at 10 and 16 bits, and px_lutxy against lut2 at 10 bits (lut2 has no
// 16-bit tables), on every plane, through FFmpeg's own YUV4MPEG2 files of deep samples. The rules
// agree where an expression's values are integers: FFmpeg truncates its results where Pellix
// rounds halves up, and both clamp to the range.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

struct DeepFormat {
    const char* pixFmt;
    int max;
    bool pairs;  // lut2 takes it
};
const DeepFormat kFormats[] = {{"yuv420p10le", 1023, true}, {"yuv444p16le", 65535, false}};

std::string makeNoise(const std::string& path, const DeepFormat& f, int seed) {
    const std::string m = std::to_string(f.max);
    const std::string s = std::to_string(3 * seed);
    return "ffmpeg -v error -f lavfi -i \"color=black:s=64x32:r=25,format=" + std::string(f.pixFmt) +
           ",geq=lum='random(" + s + ")*" + m + "':cb='random(" + s + "+1)*" + m + "':cr='random(" + s + "+2)*" +
           m + "'\" -frames:v 1 -strict -1 -f yuv4mpegpipe -y " + path;
}

// The same expression on every plane of FFmpeg's filter.
std::string allPlanes(const std::string& filter, const std::string& e) {
    return filter + "=c0='" + e + "':c1='" + e + "':c2='" + e + "'";
}

TEST(LutFfmpeg, LutAndLut2AtDepth) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir();
    for (const DeepFormat& f : kFormats) {
        SCOPED_TRACE(f.pixFmt);
        const std::string a = dir + "/a-" + f.pixFmt + ".y4m", b = dir + "/b-" + f.pixFmt + ".y4m";
        ASSERT_EQ(runShell(makeNoise(a, f, 1)).status, 0);
        ASSERT_EQ(runShell(makeNoise(b, f, 2)).status, 0);
        const std::string max = std::to_string(f.max), third = std::to_string(f.max / 3);
        // px_lut by integer lanes, by a table (the remainder is a word of the C library), and a
        // comparison; px_lutxy likewise.
        std::string script = "a = Y4MSource(\"" + a + "\")\nb = Y4MSource(\"" + b + "\")\nStackHorizontal(" +
                             "a.px_lut(expr=\"x 3 * 7 -\", U=3, V=3), " + "a.px_lut(expr=\"x 1000 % 2 *\", U=3, V=3), " +
                             "a.px_lut(expr=\"x " + third + " > x 0 ? " + max + " x - +\", U=3, V=3)";
        std::string graph = "[0]split=3[a0][a1][a2];[a0]" + allPlanes("lut", "val*3-7") + "[l0];[a1]" +
                            allPlanes("lut", "mod(val,1000)*2") + "[l1];[a2]" +
                            allPlanes("lut", "gt(val," + third + ")*val+" + max + "-val") + "[l2];";
        std::string stack = "[l0][l1][l2]";
        int inputs = 3;
        if (f.pairs) {
            script += ", px_lutxy(a, b, expr=\"x y - abs 3 *\", U=3, V=3), px_lutxy(a, b, expr=\"x y * 1000 %\", U=3, V=3)";
            graph += "[1]split[b0][b1];[0]split[c0][c1];[c0][b0]" + allPlanes("lut2", "abs(x-y)*3") + "[p0];[c1][b1]" +
                     allPlanes("lut2", "mod(x*y,1000)") + "[p1];";
            stack += "[p0][p1]";
            inputs += 2;
        }
        script += ")";
        graph += stack + "hstack=inputs=" + std::to_string(inputs);
        std::string ours, theirs;
        ASSERT_NO_FATAL_FAILURE(ourAndFfmpegSamples(script, {a, b}, graph, f.pixFmt, dir, &ours, &theirs));
        EXPECT_TRUE(ours == theirs) << "lut and lut2 side by side: " << ours.size() << " bytes, "
                                         << theirs.size() << " expected";
    }
}

}  // namespace
}  // namespace PellixTest
