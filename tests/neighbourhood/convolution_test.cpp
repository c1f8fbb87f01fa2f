// px_convolution through the loaded module: the documented cases, a direct two-dimensional sum
// for every kernel length from 1 to 7 in both modes and on areas smaller than the kernel, the
// refusal of empty kernels, and every processor level against plain at every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// The index of a registered function, or the table's size.
size_t indexOf(const std::vector<PellixHost::FunctionEntry>& functions, const std::string& name) {
    size_t i = 0;
    while (i < functions.size() && functions[i].name != name) ++i;
    return i;
}

TEST(Convolution, RegisteredBetweenMergeAndLut) {
    ModuleHost host;
    const auto& functions = host.env.functions();
    const size_t i = indexOf(functions, "px_convolution");
    ASSERT_LT(i, functions.size());
    EXPECT_EQ(functions[i].params,
              "c[horizontal]s[vertical]s[Y]i[U]i[V]i[offX]i[offY]i[w]i[h]i[mmx]b[isse]b[sse2]b[sse3]b[d3now]b[d3now2]b");
    EXPECT_EQ(indexOf(functions, "px_merge") + 1, i);
    EXPECT_EQ(indexOf(functions, "px_lut"), i + 1);
}

TEST(Convolution, DocumentedCases) {
    struct Case {
        const char* what;
        const char* horizontal;
        const char* vertical;
        std::vector<uint8_t> in, out;  // a luma plane 6 wide, row by row
    };
    const std::vector<uint8_t> flat(12, 10);
    const Case cases[] = {
        {"box blur of a flat area", "1 1 1", "1 1 1", flat, flat},
        {"box blur of one bright pixel", "1 1 1", "1 1 1",
         {0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 28, 28, 28, 0, 0, 0, 28, 28, 28, 0, 0, 0, 28, 28, 28, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a vertical kernel of 1 blurs rows only", "1 1 1", "1",
         {0, 0, 30, 0, 0, 90, 0, 0, 0, 0, 0, 0},
         {0, 10, 10, 10, 30, 60, 0, 0, 0, 0, 0, 0}},
        {"real kernels keep a flat area", "0.5 1 0.5", "0.5 1 0.5", flat, flat},
        {"one decimal point makes both kernels real", "0.5 1 0.5", "1 1 1", flat, flat},
        {"a zero divisor becomes 1: raw sums, negatives clamped to 0", "-1 0 1", "1",
         {10, 20, 50, 40, 0, 0, 0, 0, 0, 0, 0, 0},
         {10, 40, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a zero real divisor becomes 1 as well", "-1.0 0 1", "1",
         {10, 20, 50, 40, 0, 0, 0, 0, 0, 0, 0, 0},
         {10, 40, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an even vertical kernel takes the row above; the first row repeats", "1", "1 1",
         {10, 20, 30, 40, 50, 60, 30, 40, 50, 60, 70, 80},
         {10, 20, 30, 40, 50, 60, 20, 30, 40, 50, 60, 70}},
        {"an even horizontal kernel takes the sample to the left", "1 3", "1",
         {40, 0, 80, 0, 0, 4, 0, 0, 0, 0, 0, 0},
         {40, 10, 60, 20, 0, 3, 0, 0, 0, 0, 0, 0}},
        {"25e-1 rounds to 3 and -25e-1 to -3 in integer mode", "25e-1 -25e-1 0", "1",
         {100, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 30, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    ModuleHost host;
    for (const Case& c : cases) {
        Image in(6, static_cast<int>(c.in.size() / 6));
        in.planes[0] = c.in;
        const Image out = host.run("px_convolution", {host.clip(in)}, {{"horizontal", c.horizontal}, {"vertical", c.vertical}});
        EXPECT_EQ(out.planes[0], c.out) << c.what;
    }
}

// A kernel text and the coefficients the filter takes from it.
struct Kernel {
    std::string text;
    std::vector<double> values;
};

Kernel randomKernel(int length, bool real, uint32_t& state) {
    Kernel k;
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        const int r = static_cast<int>(state >> 24) % 13 - 4;  // -4..8, mostly positive
        std::ostringstream word;
        if (real) {
            const double v = r * 0.375;
            word << v << (v == std::floor(v) ? ".0" : "");
        } else {
            word << r;
        }
        k.text += (i ? " " : "") + word.str();
        k.values.push_back(real ? static_cast<float>(std::stod(word.str())) : r);
    }
    return k;
}

// The result written out term by term: a two-dimensional sum over clamped source positions, each
// row's horizontal sum rounded to float in real mode, then normalised as the filter does: exact
// integer sums (which 8-bit clips give while they fit 32 bits, deeper ones while they fit 64).
int directSum(const Image& img, int p, int ox, int oy, int w, int h, int x, int y, const Kernel& hk, const Kernel& vk,
              bool real) {
    const int H = static_cast<int>(hk.values.size()), V = static_cast<int>(vk.values.size());
    const int max = img.maxValue();
    auto sample = [&](int sx, int sy) {
        return img.sample(p, ox + std::clamp(sx, 0, w - 1), oy + std::clamp(sy, 0, h - 1));
    };
    if (!real) {
        int64_t sum = 0, hs = 0, vs = 0;
        for (int n = 0; n < V; ++n)
            for (int k = 0; k < H; ++k)
                sum += int64_t(vk.values[n]) * int64_t(hk.values[k]) * sample(x + k - H / 2, y + n - V / 2);
        for (double c : hk.values) hs += int64_t(c);
        for (double c : vk.values) vs += int64_t(c);
        const int64_t d = hs * vs == 0 ? 1 : hs * vs;
        const int64_t q = (sum + d / 2) / d;
        return static_cast<int>(std::clamp<int64_t>(q, 0, max));
    }
    double s = 0, d = 0;
    for (int n = 0; n < V; ++n) {
        double r = 0;
        for (int k = 0; k < H; ++k) r += hk.values[k] * sample(x + k - H / 2, y + n - V / 2);
        s += vk.values[n] * static_cast<double>(static_cast<float>(r));
        for (int k = 0; k < H; ++k) d += vk.values[n] * hk.values[k];
    }
    const float divisor = static_cast<float>(d) == 0.0f ? 1.0f : static_cast<float>(d);
    const double q = s / divisor;
    return q < 0 ? 0 : q > max ? max : static_cast<int>(q + 0.5);
}

// The kernel of a text of numbers, as the filter reads it.
Kernel kernelOf(const std::string& text, bool real) {
    Kernel k{text, {}};
    std::istringstream words(text);
    for (double v; words >> v;) k.values.push_back(real ? static_cast<float>(v) : std::round(v));
    return k;
}

TEST(Convolution, MatchesADirectSumForEveryLengthUpTo7) {
    ModuleHost host;
    const Image in = randomImage(16, 10, 77);
    // The whole frame, and areas narrower or lower than most kernels, down to a single sample.
    const Rect rects[] = {{0, 0, -1, -1}, {3, 2, 5, 6}, {6, 1, 2, 3}, {9, 4, 1, 1}, {1, 7, 7, 1}};
    uint32_t state = 12345;
    for (bool real : {false, true})
        for (int H = 1; H <= 7; ++H)
            for (int V = 1; V <= 7; ++V) {
                const Kernel hk = randomKernel(H, real, state), vk = randomKernel(V, real, state);
                for (const Rect& r : rects) {
                    const Image out = host.run("px_convolution", {host.clip(in)},
                                               {{"horizontal", hk.text.c_str()}, {"vertical", vk.text.c_str()},
                                                {"U", 3}, {"V", 3}, {"offX", r.offX}, {"offY", r.offY},
                                                {"w", r.w}, {"h", r.h}});
                    const int w = r.w < 0 ? 16 : r.w, h = r.h < 0 ? 10 : r.h;
                    const int areas[3][4] = {{r.offX, r.offY, w, h},
                                             {r.offX / 2, r.offY / 2, (w + r.offX) / 2 - r.offX / 2,
                                              (h + r.offY) / 2 - r.offY / 2},
                                             {0, 0, 0, 0}};
                    for (int p = 0; p < 3; ++p) {
                        const int* a = areas[p == 2 ? 1 : p];
                        for (int y = 0; y < in.planeHeight(p); ++y)
                            for (int x = 0; x < in.planeWidth(p); ++x) {
                                const bool inside = x >= a[0] && x < a[0] + a[2] && y >= a[1] && y < a[1] + a[3];
                                const uint8_t expected =
                                    inside ? directSum(in, p, a[0], a[1], a[2], a[3], x - a[0], y - a[1], hk, vk, real)
                                           : (p == 0 ? 0 : 128);  // a new frame's untouched samples
                                ASSERT_EQ(out.at(p, x, y), expected)
                                    << "horizontal \"" << hk.text << "\" vertical \"" << vk.text << "\" rect "
                                    << r.offX << "," << r.offY << "," << r.w << "," << r.h << " plane " << p
                                    << " at " << x << "," << y;
                            }
                    }
                }
            }
}

// At 9 to 16 bits on every format: the same rule, clamped to max, with sums that need more than
// 32 bits (the 9-tap binomial at 16 bits) or more than the doubles' 2^52 exact.
TEST(Convolution, TheRuleAtEveryDepthAndFormat) {
    struct Case {
        const char *horizontal, *vertical;
    };
    const Case cases[] = {{"1 1 1", "1 1 1"},
                          {"1 8 28 56 70 56 28 8 1", "1 8 28 56 70 56 28 8 1"},
                          {"-1 3 -1", "1"},
                          {"2000000 1", "3000000 -1"},
                          {"0.25 0.5 0.25", "1 2 1"}};
    ModuleHost host;
    for (int bits : {9, 10, 12, 16})
        for (ColorFormat base : {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411,
                                 ColorFormat::Y8}) {
            const ColorFormat format = withBits(base, bits);
            const Image in = randomImage(40, 6, static_cast<uint32_t>(bits), bits % 2 ? 0 : 5, format);
            for (const Case& c : cases) {
                const bool real = std::string(c.horizontal).find('.') != std::string::npos;
                const Kernel hk = kernelOf(c.horizontal, real), vk = kernelOf(c.vertical, real);
                const Image out = host.run("px_convolution", {host.clip(in)},
                                           {{"horizontal", c.horizontal}, {"vertical", c.vertical}, {"U", 3}, {"V", 3}});
                for (int p = 0; p < in.planeCount(); ++p)
                    for (int y = 0; y < in.planeHeight(p); ++y)
                        for (int x = 0; x < in.planeWidth(p); ++x)
                            ASSERT_EQ(out.sample(p, x, y),
                                      directSum(in, p, 0, 0, in.planeWidth(p), in.planeHeight(p), x, y, hk, vk, real))
                                << pixelTypeName(format) << ", \"" << c.horizontal << "\" by \"" << c.vertical
                                << "\", plane " << p << " at " << x << "," << y;
            }
        }
}

TEST(Convolution, KernelsWithoutNumbersAreRefused) {
    ModuleHost host;
    const PClip c = host.clip(Image(8, 8));
    EXPECT_EQ(host.errorOf("px_convolution", {c}, {{"horizontal", ""}}),
              "px_convolution : horizontal must hold at least one number");
    EXPECT_EQ(host.errorOf("px_convolution", {c}, {{"vertical", "   "}}),
              "px_convolution : vertical must hold at least one number");
    // Any word is a number of its own (0 when it does not begin with one).
    EXPECT_EQ(host.errorOf("px_convolution", {c}, {{"horizontal", "x"}}), "");
}

TEST(Convolution, ExtremeCoefficientsStayDefined) {
    // Sums that leave the 32-bit range wrap, infinite and NaN real coefficients give 0: every
    // sample is still written and nothing traps.
    ModuleHost host;
    const Image in = randomImage(16, 4, 3);
    const char* kernels[][2] = {{"2147483647 2147483647", "2147483647 -1"}, {"1e300 1", "1"},
                                {"1.0 / 1", "1"}, {"-2147483648", "1"}, {"1e40.0 -1e40", "1 1"}};
    for (const auto& k : kernels)
        EXPECT_NO_THROW(host.run("px_convolution", {host.clip(in)}, {{"horizontal", k[0]}, {"vertical", k[1]}}))
            << k[0] << " / " << k[1];
    // A divisor of -1 negates the sum: the plane comes back. Its one overflowing quotient, of
    // the lowest 32-bit value, wraps instead of trapping.
    EXPECT_EQ(host.run("px_convolution", {host.clip(in)}, {{"horizontal", "-1"}, {"vertical", "1"}}).planes[0],
              in.planes[0]);
    Image steps(8, 2, 1);
    steps.at(0, 0, 0) = 0;
    const Image out = host.run("px_convolution", {host.clip(steps)},
                               {{"horizontal", "2147483647 -2147483648"}, {"vertical", "1"}});
    EXPECT_EQ(std::vector<uint8_t>(out.planes[0].begin(), out.planes[0].begin() + 8),
              (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
}

TEST(Convolution, EveryLevelMatchesPlainAtEveryDepth) {
    // Sums that fit 16-bit lanes (bytes) or 32-bit lanes, signed ones, ones that need the doubles
    // deeper than 8 bits (and 32-bit lanes at 8), and a real kernel.
    const std::pair<const char*, const char*> kernels[] = {
        {"1 1 1", "1 1 1"}, {"-1 3 -1", "1 -2 5 1"}, {"900 -70 1300 5", "700 800"}, {"0.5 1.25 -0.5", "1 0.75"}};
    // Sizes around the vector widths, each format's own small ones, one pitch: the kernels' own
    // harness draws the rest.
    CompareOptions options;
    options.depths = kProvenDepths;
    options.sizes = {{20, 4}, {72, 10}, {130, 8}};
    options.extraPitches = {0};
    for (const auto& [h, v] : kernels) compareLevels("px_convolution", {}, {{"horizontal", h}, {"vertical", v}, {"U", 3}, {"V", 3}}, options);
}

TEST(Convolution, SquareKernelsOfFixedLengthMatchPlainAtEveryLevel) {
    // Square kernels of 5, 7 and 9 taps have forms of their own length: boxes (whose sums need
    // 32-bit lanes from 10 bits on at 9 taps), weights of one sign, signed weights, and weights
    // whose sums of bytes need 32-bit lanes.
    const std::pair<const char*, const char*> kernels[] = {
        {"1 1 1 1 1", "1 1 1 1 1"},
        {"1 4 6 4 1", "1 4 6 4 1"},
        {"-1 2 3 2 -1", "1 -2 5 -2 1"},
        {"900 -70 1300 5 7", "700 800 -3 1 2"},
        {"1 1 1 1 1 1 1", "1 1 1 1 1 1 1"},
        {"3 -1 4 1 -5 9 2", "2 7 1 8 2 8 1"},
        {"1 1 1 1 1 1 1 1 1", "1 1 1 1 1 1 1 1 1"},
        {"1 8 28 56 70 56 28 8 1", "1 8 28 56 70 56 28 8 1"}};
    CompareOptions options;
    options.depths = kProvenDepths;
    options.sizes = {{20, 4}, {72, 10}, {130, 8}};
    for (const auto& [h, v] : kernels) compareLevels("px_convolution", {}, {{"horizontal", h}, {"vertical", v}, {"U", 3}, {"V", 3}}, options);
}

}  // namespace
}  // namespace PellixTest
