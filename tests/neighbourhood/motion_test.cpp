// px_motion through the loaded module: the two-threshold rule and the scene test on every
// processor level, the decision passed from luma to chroma, the processing area, and every level
// against plain on similar and cut frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "filters/neighbourhood/motion.h"
#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// Frame 1 of a two-frame clip, after px_motion, for every processor level; the planes of a 16x4
// frame are wide enough for the SIMD levels.
template <class Check>
void onEveryLevel(const Image& first, const Image& second, const std::vector<NamedArg>& named, Check check) {
    for (const auto& level : processorLevels()) {
        ModuleHost host;
        host.env.setCpuFlags(level.flags);
        check(host.run("px_motion", {host.clip({first, second})}, named, 1), level.name);
    }
}

TEST(Motion, TwoThresholdRule) {
    struct Case {
        int thY1, thY2;
        uint8_t from, to, out;
    };
    const Case cases[] = {
        {10, 10, 50, 50, 0},  {10, 10, 50, 60, 0},  {10, 10, 50, 61, 255}, {10, 10, 61, 50, 255},
        {10, 50, 100, 130, 30}, {10, 50, 130, 100, 30}, {10, 50, 100, 160, 255}, {10, 50, 100, 111, 11},
        {10, 10, 0, 255, 255}, {10, 50, 255, 0, 255}, {50, 10, 100, 130, 0},  {50, 10, 100, 151, 255},
        {0, 0, 7, 8, 255},     {0, 255, 7, 8, 1},     {-5, 300, 0, 255, 255}, {300, 300, 0, 255, 0},
    };
    Image before(16, 4, 0), after(16, 4, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        before.planes[0][i] = cases[i].from;
        after.planes[0][i] = cases[i].to;
    }
    for (const Case& c : cases) {
        const size_t i = &c - cases;
        onEveryLevel(before, after, {{"thY1", c.thY1}, {"thY2", c.thY2}, {"thT", 255}}, [&](const Image& out, const char* level) {
            EXPECT_EQ(out.planes[0][i], c.out) << level << ": " << int(c.from) << " to " << int(c.to) << " with "
                                               << c.thY1 << ", " << c.thY2;
            EXPECT_EQ(out.planes[0][std::size(cases)], 0) << level;
        });
    }
}

TEST(Motion, FrameZeroComparesWithItself) {
    // The host answers frame -1 with frame 0.
    ModuleHost host;
    const Image a = randomImage(16, 4, 1), b = randomImage(16, 4, 2);
    const Image out = host.run("px_motion", {host.clip({a, b})}, {{"U", 3}, {"V", 3}}, 0);
    for (const auto& plane : out.planes) EXPECT_EQ(plane, std::vector<uint8_t>(plane.size(), 0));
}

TEST(Motion, SceneChangeFillsEveryProcessedPlane) {
    const Image before(16, 4, 0, 100, 100);
    Image cut(16, 4, 200, 100, 100);  // luma mean difference 200, chroma unchanged
    struct Case {
        std::vector<NamedArg> named;
        uint8_t fill;
    };
    const Case cases[] = {{{}, 0}, {{{"sc_value", 77}}, 77}, {{{"sc_value", 300}}, 255}, {{{"sc_value", -1}}, 0}};
    for (const Case& c : cases) {
        std::vector<NamedArg> named = c.named;
        named.push_back({"U", 3});
        named.push_back({"V", 3});
        onEveryLevel(before, cut, named, [&](const Image& out, const char* level) {
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(out.planes[p], std::vector<uint8_t>(out.planes[p].size(), c.fill)) << level << " plane " << p;
        });
    }
}

TEST(Motion, SceneTestIsStrictlyAboveThTTimesTheArea) {
    // Every luma pixel changes by 10, so the sum equals thT x area: not a cut. One more unit is.
    Image before(16, 4, 100), after(16, 4, 110);
    onEveryLevel(before, after, {{"sc_value", 77}}, [](const Image& out, const char* level) {
        EXPECT_EQ(out.planes[0], std::vector<uint8_t>(64, 0)) << level;
    });
    after.at(0, 5, 2) = 111;
    onEveryLevel(before, after, {{"sc_value", 77}}, [](const Image& out, const char* level) {
        EXPECT_EQ(out.planes[0], std::vector<uint8_t>(64, 77)) << level;
    });
    // thT = 255 never sees a cut; thT = 0 sees one in a single changed sample.
    const Image black(16, 4, 0), white(16, 4, 255);
    onEveryLevel(black, white, {{"thT", 255}, {"sc_value", 77}}, [](const Image& out, const char* level) {
        EXPECT_EQ(out.planes[0], std::vector<uint8_t>(64, 255)) << level;
    });
    Image nearlyBlack = black;
    nearlyBlack.at(0, 15, 3) = 1;
    onEveryLevel(black, nearlyBlack, {{"thT", 0}, {"sc_value", 77}}, [](const Image& out, const char* level) {
        EXPECT_EQ(out.planes[0], std::vector<uint8_t>(64, 77)) << level;
    });
}

TEST(Motion, ChromaFollowsTheLumaDecisionOrItsOwnWithoutLuma) {
    // Luma unchanged, U cut, V slightly changed.
    const Image before(16, 4, 50, 0, 100);
    const Image after(16, 4, 50, 255, 120);
    onEveryLevel(before, after, {{"U", 3}, {"V", 3}, {"sc_value", 77}}, [](const Image& out, const char* level) {
        EXPECT_EQ(out.planes[0], std::vector<uint8_t>(64, 0)) << level;
        EXPECT_EQ(out.planes[1], std::vector<uint8_t>(16, 255)) << level << ": luma saw no cut";
        EXPECT_EQ(out.planes[2], std::vector<uint8_t>(16, 255)) << level;
    });
    // With luma left alone each chroma plane tests its own differences.
    onEveryLevel(before, after, {{"Y", 1}, {"U", 3}, {"V", 3}, {"sc_value", 77}, {"thT", 30}, {"thC2", 30}},
                 [](const Image& out, const char* level) {
                     EXPECT_EQ(out.planes[0], std::vector<uint8_t>(64, 50)) << level;
                     EXPECT_EQ(out.planes[1], std::vector<uint8_t>(16, 77)) << level;
                     EXPECT_EQ(out.planes[2], std::vector<uint8_t>(16, 20)) << level;
                 });
}

TEST(Motion, SceneTestAndDifferenceStayInsideTheArea) {
    // Outside the 8x2 area at (8, 2) the frame changes completely; inside by 3 only.
    Image before = randomImage(32, 8, 5), after = before;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 8 && x < 16 && y >= 2 && y < 4;
            after.at(0, x, y) = static_cast<uint8_t>(inside ? std::min(255, before.at(0, x, y) + 3) : 255 - before.at(0, x, y));
        }
    onEveryLevel(before, after, {{"offX", 8}, {"offY", 2}, {"w", 8}, {"h", 2}, {"thT", 3}, {"thY1", 0}, {"sc_value", 77}},
                 [&](const Image& out, const char* level) {
                     for (int y = 0; y < 8; ++y)
                         for (int x = 0; x < 32; ++x) {
                             const bool inside = x >= 8 && x < 16 && y >= 2 && y < 4;
                             const int d = after.at(0, x, y) - before.at(0, x, y);
                             ASSERT_EQ(out.at(0, x, y), inside ? (d > 10 ? 255 : d > 0 ? d : 0) : after.at(0, x, y))
                                 << level << " at " << x << "," << y;
                         }
                 });
}

constexpr ColorFormat kFormats[] = {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411,
                                    ColorFormat::Y8};

// The rule at 9 to 16 bits on every format and level: d = |c - p| becomes 0 up to the low
// threshold, max above the high one, d between; the defaults are 10 * 2^(bits-8); thT and
// sc_value are read in the clip's range.
TEST(Motion, TheRuleAtEveryDepthAndFormat) {
    for (int bits : {9, 10, 12, 16})
        for (ColorFormat base : kFormats) {
            const ColorFormat format = withBits(base, bits);
            const int max = (1 << bits) - 1, unit = 1 << (bits - 8);
            SCOPED_TRACE(pixelTypeName(format));
            auto expectRule = [&](const Image& out, const Image& a, const Image& b, int t1, int t2, const char* level) {
                for (int p = 0; p < out.planeCount(); ++p)
                    for (int y = 0; y < out.planeHeight(p); ++y)
                        for (int x = 0; x < out.planeWidth(p); ++x) {
                            const int d = std::abs(b.sample(p, x, y) - a.sample(p, x, y));
                            ASSERT_EQ(out.sample(p, x, y), d <= t1 ? 0 : d > t2 ? max : d)
                                << level << ", plane " << p << " at " << x << "," << y << ", difference " << d;
                        }
            };
            // Small differences, around the default thresholds (no cut at the default thT).
            const Image a = randomImage(36, 4, static_cast<uint32_t>(bits), 0, format);
            Image near = a;
            for (int p = 0; p < a.planeCount(); ++p)
                for (int y = 0; y < a.planeHeight(p); ++y)
                    for (int x = 0; x < a.planeWidth(p); ++x)
                        near.setSample(p, x, y, std::clamp(a.sample(p, x, y) + ((x * 7 + y * 3) % 25 - 12) * unit + x % 3 - 1, 0, max));
            onEveryLevel(a, near, {{"U", 3}, {"V", 3}}, [&](const Image& out, const char* level) {
                expectRule(out, a, near, 10 * unit, 10 * unit, level);
            });
            // Unrelated frames, thresholds in the clip's range, thT = max never sees a cut.
            const Image b = randomImage(36, 4, static_cast<uint32_t>(bits + 50), 0, format);
            onEveryLevel(a, b,
                         {{"U", 3}, {"V", 3}, {"thY1", max / 8}, {"thY2", max / 2}, {"thC1", max / 8},
                          {"thC2", max / 2}, {"thT", max}},
                         [&](const Image& out, const char* level) { expectRule(out, a, b, max / 8, max / 2, level); });
            // Black to white is a cut once thT is below max; sc_value beyond the range is max.
            const Image black(36, 4, 0, 0, 0, format), white(36, 4, max, max, max, format);
            for (const auto& [value, fill] : {std::pair<int, int>{max / 3, max / 3}, {max + 5, max}})
                onEveryLevel(black, white, {{"U", 3}, {"V", 3}, {"thT", max - 1}, {"sc_value", value}},
                             [&, fill = fill](const Image& out, const char* level) {
                                 for (int p = 0; p < out.planeCount(); ++p)
                                     for (int y = 0; y < out.planeHeight(p); ++y)
                                         for (int x = 0; x < out.planeWidth(p); ++x)
                                             ASSERT_EQ(out.sample(p, x, y), fill) << level << ", plane " << p;
                             });
            if (::testing::Test::HasFailure()) return;
        }
}

#if PELLIX_X86
TEST(Motion, TheThreeDNowLevelNeedsIntegerSseToo) {
    // Levels 2 and 3 run the integer-SSE sum: a processor with 3DNow! but without integer SSE
    // gets the MMX level.
    using namespace Pellix;
    const auto list = motionKernels<uint8_t>();
    alignas(16) static const uint8_t probe[16] = {};
    auto chosen = [&](CpuFlags flags, int width) { return list.select(makeQuery(flags, width, 4, probe, 64)); };
    EXPECT_EQ(chosen(CpuMMX | Cpu3DNow, 64), &motion_mmx);
    EXPECT_EQ(chosen(CpuMMX | CpuISSE | Cpu3DNow, 64), &motion_isse);
    EXPECT_EQ(chosen(CpuMMX | CpuISSE, 64), &motion_isse);
    EXPECT_EQ(chosen(CpuMMX | CpuISSE | Cpu3DNow, 60), &motion_c<uint8_t>);
}
#endif

// Frames that differ from the one before by a bounded random amount per sample (in 8-bit steps,
// scaled to the clip's depth); frame `cutAt` is unrelated to the one before.
CompareOptions motionFrames(int spread, int cutAt) {
    CompareOptions o;
    o.frames = 4;
    o.source = [spread, cutAt](int width, int height, int, int frame, ColorFormat format) {
        const int segment = frame >= cutAt;
        Image img = randomImage(width, height, static_cast<uint32_t>(width * 131 + height + segment * 7), 0, format);
        const int step = spread << (img.bits() - 8), max = img.maxValue();
        // The same generator for every frame of a segment: frame f + 1 is frame f plus one step.
        std::mt19937 rng(static_cast<uint32_t>(width * 17 + height + segment));
        if (segment) frame -= cutAt;
        for (int n = 0; n < frame; ++n)
            for (int p = 0; p < img.planeCount(); ++p)
                for (int y = 0; y < img.planeHeight(p); ++y)
                    for (int x = 0; x < img.planeWidth(p); ++x)
                        img.setSample(p, x, y, std::clamp(img.sample(p, x, y) + int(rng() % (2 * step + 1)) - step, 0, max));
        return img;
    };
    return o;
}

// Sample-valued arguments given in 8-bit terms, at `bits` bits: 255 is max, v is v * 2^(bits-8).
std::vector<NamedArg> atDepth(std::vector<NamedArg> named, int bits) {
    for (NamedArg& a : named) {
        if (a.name == "Y" || a.name == "U" || a.name == "V") continue;
        const int v = a.value.AsInt();
        a.value = v == 255 ? (1 << bits) - 1 : v << (bits - 8);
    }
    return named;
}

TEST(Motion, EveryLevelMatchesPlainAtEveryDepth) {
    struct Run {
        std::vector<NamedArg> named;
        CompareOptions options;
    };
    const Run runs[] = {
        // Similar frames below the scene threshold, a cut at frame 3.
        {{{"thT", 30}, {"thY1", 5}, {"thY2", 30}, {"thC1", 8}, {"thC2", 20}, {"sc_value", 200}, {"U", 3}, {"V", 3}},
         motionFrames(40, 3)},
        // The same frames with a scene threshold they exceed.
        {{{"thT", 10}, {"sc_value", 99}, {"U", 3}, {"V", 3}}, motionFrames(40, 3)},
        // Threshold extremes on unrelated frames.
        {{{"thT", 255}, {"thY1", 0}, {"thY2", 255}, {"U", 3}, {"V", -20}}, {}},
        {{{"thT", 0}, {"U", 3}, {"V", 3}}, motionFrames(2, 9)},
        // Luma left alone: each chroma plane decides for itself.
        {{{"Y", 1}, {"thT", 20}, {"U", 3}, {"V", 3}}, motionFrames(30, 2)},
    };
    for (int bits : kProvenDepths)
        for (const Run& r : runs) {
            CompareOptions options = r.options;
            options.depths = {bits};
            if (bits > 8) {  // the 8-bit sizes and pitches, then fewer deeper
                options.sizes = {{20, 4}, {72, 10}, {130, 8}};
                options.extraPitches = {0};
            }
            compareLevels("px_motion", {}, atDepth(r.named, bits), options);
        }
}

}  // namespace
}  // namespace PellixTest
