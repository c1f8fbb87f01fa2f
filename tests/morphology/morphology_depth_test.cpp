// The morphology filters at 9 to 16 bits through the loaded module: each rule at every depth and
// format against the reference, the thresholds read in the clip's range with their defaults
// scaled, every processor level against plain, and the exactness of the 16-bit means' reciprocal
// for every sum and count.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "filters/morphology/morphology.h"
#include "morphology_reference.h"

namespace PellixTest {
namespace {

constexpr ColorFormat kFormats[] = {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411,
                                    ColorFormat::Y8};
// 13 and 14 bits besides: up to 13 the vector means sum in 16-bit lanes, from 14 in 32-bit ones.
constexpr int kDepths[] = {9, 10, 12, 13, 14, 16};

// Every sample of every plane of `out` against rule(plane, x, y), the whole plane the rectangle.
template <class Rule>
void expectPlanes(const Image& out, const Image& in, Rule rule, const std::string& what) {
    for (int p = 0; p < out.planeCount(); ++p) {
        const Rect r{0, 0, in.planeWidth(p), in.planeHeight(p)};
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                ASSERT_EQ(out.sample(p, x, y), rule(p, r, x, y)) << what << ", plane " << p << " at " << x << "," << y;
    }
}

TEST(MorphologyDepth, EachRuleAtEveryDepthAndFormat) {
    ModuleHost host;
    const Offsets both = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const Offsets text = {{2, 0}, {-1, -1}, {0, 3}};  // no centre: the result may move either way
    struct Mode {
        const char* mode;
        const Offsets* offsets;
    };
    const Mode modes[] = {{"square", &squareOffsets()}, {"both", &both}, {"2 0 -1 -1 0 3", &text}};
    for (int bits : kDepths)
        for (ColorFormat base : kFormats) {
            const ColorFormat format = withBits(base, bits);
            const int max = (1 << bits) - 1;
            const std::string at = pixelTypeName(format);
            // Random samples and a few levels (many equal neighbours, the extremes 0 and max).
            for (int levels : {0, 5}) {
                const Image in = randomImage(40, 12, 100 + bits, levels, format);
                const PClip clip = host.clip(in);
                // The defaults impose no limit; then a limit in luma, and a negative one in chroma,
                // which moves every sample by it modulo 2^bits.
                const std::pair<int, int> thresholds[] = {{-1, -1}, {max / 7, -3 * max / 4}};
                for (const auto& pair : thresholds) {
                    const int thY = pair.first, thC = pair.second;
                    std::vector<NamedArg> named = {{"U", 3}, {"V", 3}};
                    if (thY != -1) named.insert(named.end(), {{"thY", thY}, {"thC", thC}});
                    auto threshold = [&](int p, int64_t unlimited) { return thY == -1 ? unlimited : p ? thC : thY; };
                    for (bool grow : {true, false}) {
                        for (const Mode& m : modes) {
                            std::vector<NamedArg> withMode = named;
                            withMode.push_back({"mode", m.mode});
                            expectPlanes(host.run(grow ? "px_expand" : "px_inpand", {clip}, withMode), in,
                                         [&](int p, const Rect& r, int x, int y) {
                                             return extremeAt(in, p, r, *m.offsets, grow, threshold(p, max), x, y);
                                         },
                                         std::string(grow ? "px_expand " : "px_inpand ") + m.mode + " " + at);
                        }
                        expectPlanes(host.run(grow ? "px_inflate" : "px_deflate", {clip}, named), in,
                                     [&](int p, const Rect& r, int x, int y) {
                                         return meanAt(in, p, r, grow, threshold(p, p ? max : max + 1), x, y);
                                     },
                                     std::string(grow ? "px_inflate " : "px_deflate ") + at);
                    }
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
}

TEST(MorphologyDepth, ThresholdsAreInTheClipsRange) {
    ModuleHost host;
    const ColorFormat ten = withBits(ColorFormat::Y8, 10);
    // A single sample of 800 on 0: expand's limit of 200 rings it with 200, the centre keeping 800.
    Image in(16, 8, 0, -1, -1, ten);
    in.setSample(0, 5, 3, 800);
    const Image grown = host.run("px_expand", {host.clip(in)}, {{"thY", 200}});
    EXPECT_EQ(grown.sample(0, 4, 2), 200);
    EXPECT_EQ(grown.sample(0, 5, 3), 800);
    EXPECT_EQ(grown.sample(0, 7, 3), 0);
    // Unlimited by default: the ring takes 800; inflate too (its default thY is 2^bits).
    EXPECT_EQ(host.run("px_expand", {host.clip(in)}).sample(0, 6, 4), 800);
    EXPECT_EQ(host.run("px_inflate", {host.clip(in)}).sample(0, 6, 4), 800);
    // thY 255 is a limit at 10 bits, not "no limit".
    EXPECT_EQ(host.run("px_inflate", {host.clip(in)}, {{"thY", 255}}).sample(0, 6, 4), 255);
    // A mean of 1023 and 1022 over a centre of 0 at 10 bits; of 65535 twice at 16 bits.
    Image corner(8, 4, 0, -1, -1, ten);
    corner.setSample(0, 4, 1, 1023);
    corner.setSample(0, 6, 3, 1022);
    EXPECT_EQ(host.run("px_inflate", {host.clip(corner)}).sample(0, 5, 2), 1022);
    Image sixteen(8, 4, 0, -1, -1, withBits(ColorFormat::Y8, 16));
    for (int x = 0; x < 8; ++x) sixteen.setSample(0, x, 0, 65535);
    EXPECT_EQ(host.run("px_inflate", {host.clip(sixteen)}).sample(0, 3, 1), 65535);
    EXPECT_EQ(host.run("px_deflate", {host.clip(sixteen)}).sample(0, 3, 0), 0);
    // The largest sums of the means: a 0 among eight samples of max, a max among eight 0s, wide
    // enough for every vector width.
    for (int bits : {13, 14, 16}) {
        const int max = (1 << bits) - 1;
        Image hole(96, 4, max, -1, -1, withBits(ColorFormat::Y8, bits)), peak(96, 4, 0, -1, -1, hole.format);
        hole.setSample(0, 70, 1, 0);
        peak.setSample(0, 70, 1, max);
        EXPECT_EQ(host.run("px_inflate", {host.clip(hole)}).sample(0, 70, 1), max) << bits;
        EXPECT_EQ(host.run("px_deflate", {host.clip(peak)}).sample(0, 70, 1), 0) << bits;
    }
    // A negative threshold moves every sample by it, modulo 2^bits.
    EXPECT_EQ(host.run("px_inpand", {host.clip(in)}, {{"thY", -30}}).sample(0, 0, 0), 30);
    EXPECT_EQ(host.run("px_expand", {host.clip(in)}, {{"thY", -30}}).sample(0, 0, 0), 1024 - 30);
}

// Each filter and mode under every processor level, in every format, at 10 bits, at 13 (the
// deepest whose means sum in words) and at 16; the kernel harness has every kernel at 9 to 16.
CompareOptions deepLevels() {
    CompareOptions options;
    options.depths = {10, 13, 16};
    options.sizes = {{20, 4}, {72, 10}};
    return options;
}

// The three forms of the extremes: the separable square, the windows of the other fixed modes
// ("both" for all of them) and the rows of a coordinate text.
TEST(MorphologyDepth, EveryLevelOfTheExtremesMatchesPlainAtDepth) {
    for (const char* f : {"px_expand", "px_inpand"})
        for (const char* mode : {"square", "both", "-2 0 0 0 1 -1 3 2"})
            compareLevels(f, {}, {{"thY", 300}, {"thC", -3}, {"U", 3}, {"V", 3}, {"mode", mode}}, deepLevels());
}

TEST(MorphologyDepth, EveryLevelOfTheMeansMatchesPlainAtDepth) {
    for (const char* f : {"px_inflate", "px_deflate"}) {
        compareLevels(f, {}, {{"thY", 300}, {"thC", -3}, {"U", 3}, {"V", 3}}, deepLevels());
        compareLevels(f, {}, {{"U", 3}, {"V", 3}}, deepLevels());
    }
}

// The 16-bit means divide by a multiplication: the product of every sum a count of n members
// can give (rounded up for deflate: up to n - 1 more) with the reciprocal truncates to the
// quotient.
TEST(MorphologyDepth, TheWordMeansReciprocalDividesEverySumExactly) {
    for (int n = 1; n <= 8; ++n) {
        const float r = Pellix::wordMeanReciprocal(n);
        for (int32_t s = 0; s <= n * 65535 + n - 1; ++s) {
            const float product = static_cast<float>(s) * r;  // one rounding, as the vector multiply
            if (static_cast<int32_t>(product) != s / n) FAIL() << s << " / " << n;
        }
    }
}

}  // namespace
}  // namespace PellixTest
