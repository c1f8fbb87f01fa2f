// The resizers and conversions against FFmpeg's zscale, which runs the same library: the same
// samples where the settings coincide, and 45 dB or better where they differ (a source rectangle
// that reads the picture beyond it, against a crop that repeats the edge).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

#ifdef PELLIX_HAVE_ZIMG

bool haveZscale() {
    static const bool have = haveProgram("ffmpeg") && runShell("ffmpeg -hide_banner -filters").out.find(" zscale ") != std::string::npos;
    return have;
}

// The peak signal-to-noise ratio of two streams' frames, in dB (infinite when they are equal);
// -1 when their frames do not line up.
double psnr(const ParsedY4M& a, const ParsedY4M& b, int bits) {
    if (a.frames.size() != b.frames.size() || a.frames.empty()) return -1;
    double squares = 0;
    size_t samples = 0;
    for (size_t f = 0; f < a.frames.size(); ++f) {
        const std::string &x = a.frames[f], &y = b.frames[f];
        if (x.size() != y.size()) return -1;
        const size_t step = bits > 8 ? 2 : 1;
        for (size_t i = 0; i < x.size(); i += step) {
            uint16_t u = 0, v = 0;
            std::memcpy(&u, &x[i], step);
            std::memcpy(&v, &y[i], step);
            squares += (static_cast<double>(u) - v) * (static_cast<double>(u) - v);
            ++samples;
        }
    }
    if (squares == 0) return INFINITY;
    const double peak = (1 << bits) - 1;
    return 10 * std::log10(peak * peak / (squares / static_cast<double>(samples)));
}

std::string aspectOf(const std::string& header) {
    const size_t at = header.find(" A");
    return at == std::string::npos ? "" : header.substr(at + 1, header.find(' ', at + 1) - at - 1);
}

TEST(ConversionsRunner, GiveZscalesSamples) {
    if (!haveZscale()) GTEST_SKIP() << "ffmpeg with the zscale filter is not installed";
    const std::string dir = scratchDir();
    const std::string in8 = dir + "/in8.y4m", in10 = dir + "/in10.y4m", full = dir + "/full.y4m";
    for (const auto& [path, source] :
         {std::pair<std::string, std::string>{in8, "TestClip(width=96, height=54, length=2)"},
          {in10, "TestClip(width=96, height=54, length=2, bits=10)"},
          {full, "TestClip(width=96, height=54, length=2, format=\"444\")"}}) {
        const RunnerResult r = runPellix({"run", "-e", source, "-o", path});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A full-range copy: the same samples, said to be full range.
    std::string text = readFile(full);
    text.insert(text.find('\n'), " XCOLORRANGE=FULL");
    writeFile(full, text);
    constexpr double kExact = INFINITY;
    const std::string third = "0.3333333333333333";
    struct Case {
        std::string input;
        std::string script;  // after Y4MSource(input)
        std::string graph;   // ffmpeg's
        int bits;
        double psnr;         // at least
    };
    const Case cases[] = {
        {in8, "PointResize(64, 36)", "zscale=w=64:h=36:filter=point", 8, kExact},
        {in8, "BilinearResize(160, 90)", "zscale=w=160:h=90:filter=bilinear", 8, kExact},
        {in8, "BicubicResize(64, 40)", "zscale=w=64:h=40:filter=bicubic:param_a=" + third + ":param_b=" + third, 8, kExact},
        {in8, "BicubicResize(64, 40, b=0, c=0.75)", "zscale=w=64:h=40:filter=bicubic:param_a=0:param_b=0.75", 8, kExact},
        {in8, "LanczosResize(128, 72)", "zscale=w=128:h=72:filter=lanczos", 8, kExact},
        {in8, "LanczosResize(50, 30, taps=5)", "zscale=w=50:h=30:filter=lanczos:param_a=5", 8, kExact},
        {in8, "Spline36Resize(200, 100)", "zscale=w=200:h=100:filter=spline36", 8, kExact},
        {in10, "Spline36Resize(64, 36)", "zscale=w=64:h=36:filter=spline36", 10, kExact},
        {in8, "ConvertToYV24()", "zscale=filter=bicubic:param_a=" + third + ":param_b=" + third + ",format=yuv444p", 8, kExact},
        {in8, "ConvertToYV16(chromaresample=\"spline36\")", "zscale=filter=spline36,format=yuv422p", 8, kExact},
        {full, "ConvertToYV12(chromaresample=\"bilinear\")", "zscale=filter=bilinear,format=yuv420p", 8, kExact},
        {in10, "ConvertToY8()", "extractplanes=y", 10, kExact},
        {in8, "ConvertBits(10)", "zscale,format=yuv420p10le", 10, kExact},
        {full, "ConvertBits(16)", "zscale,format=yuv444p16le", 16, kExact},
        {in10, "ConvertBits(8)", "zscale,format=yuv420p", 8, kExact},
        {in10, "ConvertBits(8, dither=\"ordered\")", "zscale=dither=ordered,format=yuv420p", 8, kExact},
        {in10, "ConvertBits(8, dither=\"error_diffusion\")", "zscale=dither=error_diffusion,format=yuv420p", 8, kExact},
        // Beyond the rectangle the source's own samples, where FFmpeg's crop repeats the edge.
        {in8, "Spline36Resize(64, 36, src_left=8, src_top=4, src_width=-8, src_height=-4)",
         "crop=80:46:8:4,zscale=w=64:h=36:filter=spline36", 8, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunnerResult ours = runPellix({"run", "-e", "Y4MSource(\"" + c.input + "\")." + c.script});
        ASSERT_EQ(ours.status, 0) << ours.err;
        const RunnerResult theirs =
            runShell("ffmpeg -v error -i " + c.input + " -vf '" + c.graph + "' -f yuv4mpegpipe -strict -1 -");
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        const ParsedY4M a = parseY4M(ours.out), b = parseY4M(theirs.out);
        const double measured = psnr(a, b, c.bits);
        EXPECT_GE(measured, c.psnr) << "against " << c.graph;
        // The pixel aspect that keeps the picture's shape, as FFmpeg's.
        EXPECT_EQ(aspectOf(a.header), aspectOf(b.header)) << a.header << "\n" << b.header;
    }
}

#endif

}  // namespace
}  // namespace PellixTest
