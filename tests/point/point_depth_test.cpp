// The point filters at 9 to 16 bits through the loaded module: each rule at depth against the
// samples it is computed from, the defaults and plane modes in the clip's range, and the clips a
// filter refuses (another depth, a depth it does not take, a host that does not take them).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "framework/filter_clip.h"
#include "host/core/sources.h"
#include "support/compare_levels.h"

namespace PellixTest {
namespace {

constexpr ColorFormat kDeepFormats[] = {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411,
                                        ColorFormat::Y8};
constexpr int kDepths[] = {9, 10, 12, 16};

// Every sample of every plane of out against rule(samples of the inputs at the same place).
void expectRule(const Image& out, const std::vector<Image>& in, const std::function<int(const int* s)>& rule,
                const std::string& what) {
    for (int p = 0; p < out.planeCount(); ++p)
        for (int y = 0; y < out.planeHeight(p); ++y)
            for (int x = 0; x < out.planeWidth(p); ++x) {
                int s[3] = {};
                for (size_t i = 0; i < in.size(); ++i) s[i] = in[i].sample(p, x, y);
                ASSERT_EQ(out.sample(p, x, y), rule(s))
                    << what << ", plane " << p << " at " << x << "," << y << " of " << s[0] << ", " << s[1] << ", "
                    << s[2];
            }
}

const std::vector<NamedArg> kAllPlanes = {{"U", 3}, {"V", 3}};

TEST(PointDepth, EachRuleAtEveryDepthAndFormat) {
    ModuleHost host;
    for (int bits : kDepths)
        for (ColorFormat base : kDeepFormats) {
            const ColorFormat format = withBits(base, bits);
            const int max = (1 << bits) - 1, unit = 1 << bits, half = unit / 2;
            const std::string at = std::string(pixelTypeName(format));
            // Random samples, a 0/max mask and five levels, so that every rule meets 0 and max.
            const Image a = randomImage(68, 6, bits, 0, format), b = randomImage(68, 6, bits + 1, 5, format);
            const Image m = randomImage(68, 6, bits + 2, bits % 2 ? 2 : 0, format);
            const PClip ca = host.clip(a), cb = host.clip(b), cm = host.clip(m);

            expectRule(host.run("px_invert", {ca}, kAllPlanes), {a}, [&](const int* s) { return max - s[0]; },
                       "px_invert " + at);
            // The default threshold is half the range.
            expectRule(host.run("px_binarize", {ca}, kAllPlanes), {a}, [&](const int* s) { return s[0] > half ? max : 0; },
                       "px_binarize " + at);
            std::vector<NamedArg> upper = kAllPlanes;
            upper.push_back({"upper", true});
            upper.push_back({"threshold", max / 3});
            expectRule(host.run("px_binarize", {ca}, upper), {a},
                       [&](const int* s) { return s[0] <= max / 3 ? max : 0; }, "px_binarize upper " + at);
            expectRule(host.run("px_merge", {ca, cb, cm}, kAllPlanes), {a, b, m},
                       [&](const int* s) {
                           return static_cast<int>((int64_t(s[0]) * s[2] + int64_t(s[1]) * (unit - s[2]) + half) >> bits);
                       },
                       "px_merge " + at);
            const std::pair<const char*, std::function<int(int, int)>> ops[] = {
                {"and", [](int d, int s) { return d & s; }},      {"or", [](int d, int s) { return d | s; }},
                {"xor", [](int d, int s) { return d ^ s; }},      {"andn", [](int d, int s) { return d & ~s; }},
                {"min", [](int d, int s) { return std::min(d, s); }}, {"max", [](int d, int s) { return std::max(d, s); }}};
            for (const auto& entry : ops) {
                const auto& op = entry.second;
                std::vector<NamedArg> named = kAllPlanes;
                named.push_back({"mode", entry.first});
                expectRule(host.run("px_logic", {ca, cb}, named), {a, b}, [&](const int* s) { return op(s[0], s[1]); },
                           std::string("px_logic ") + entry.first + " " + at);
            }
            if (::testing::Test::HasFailure()) return;
        }
}

TEST(PointDepth, MergeAtTheEndsOfTheRange) {
    // m = 0 gives clip 2 exactly; m = max leaves clip 1 short of itself by the rounding of the
    // wider unit; equal clips give themselves for any mask.
    ModuleHost host;
    for (int bits : kDepths) {
        const ColorFormat format = withBits(ColorFormat::YV24, bits);
        const int max = (1 << bits) - 1;
        auto merged = [&](int a, int b, int m) {
            return host.run("px_merge", {host.clip(Image(16, 2, a, a, a, format)), host.clip(Image(16, 2, b, b, b, format)),
                                         host.clip(Image(16, 2, m, m, m, format))}, kAllPlanes).sample(0, 15, 1);
        };
        EXPECT_EQ(merged(77, max, 0), max) << bits;
        EXPECT_EQ(merged(max, 0, max), max - 1) << bits;
        EXPECT_EQ(merged(max, max, max), max) << bits;
        EXPECT_EQ(merged(1, 1, max / 2), 1) << bits;
    }
}

TEST(PointDepth, ModesAndSampleDefaultsAreInTheClipsRange) {
    ModuleHost host;
    const ColorFormat ten = withBits(ColorFormat::YV12, 10);
    const PClip clip = host.clip(Image(16, 4, 512, 600, 700, ten));
    // A negative mode fills with -v modulo 2^bits.
    const Image filled = host.run("px_invert", {clip}, {{"Y", -1023}, {"U", -512}, {"V", -1024}});
    EXPECT_EQ(filled.sample(0, 3, 3), 1023);
    EXPECT_EQ(filled.sample(1, 7, 1), 512);
    EXPECT_EQ(filled.sample(2, 0, 0), 0);
    // px_binarize's default threshold 128 is 512 at 10 bits; a threshold beyond the range is max.
    EXPECT_EQ(host.run("px_binarize", {clip}).sample(0, 0, 0), 0);
    EXPECT_EQ(host.run("px_binarize", {host.clip(Image(16, 4, 513, 0, 0, ten))}).sample(0, 0, 0), 1023);
    EXPECT_EQ(host.run("px_binarize", {clip}, {{"threshold", 5000}, {"upper", true}}).sample(0, 0, 0), 1023);
}

TEST(PointDepth, ClipsOfAnotherDepthOrOfNoDepthTakenAreRefused) {
    ModuleHost host;
    const PClip ten = host.clip(Image(16, 8, 0, -1, -1, withBits(ColorFormat::YV12, 10)));
    const PClip eight = host.clip(Image(16, 8));
    EXPECT_EQ(host.errorOf("px_logic", {ten, eight}),
              "px_logic : the second clip is 16x8 YV12 (4:2:0) but the first clip is 16x8 YUV420P10 (4:2:0)");
    EXPECT_EQ(host.errorOf("px_merge", {ten, ten, host.clip(Image(16, 8, 0, -1, -1, withBits(ColorFormat::YV12, 12)))}),
              "px_merge : the third clip is 16x8 YUV420P12 (4:2:0) but the first clip is 16x8 YUV420P10 (4:2:0)");
    // A filter whose kernels are 8-bit only says so, with what it takes. Every filter of the module
    // takes deep clips, so the check is called as the creation of such a filter calls it.
    const char* const names[] = {"the first clip"};
    EXPECT_EQ(Pellix::checkClips("px_x", &ten, 1, names, Pellix::Depths::EightBit),
              "px_x : the first clip is 16x8 YUV420P10 (4:2:0), but px_x takes 8-bit clips only: YV12 (4:2:0), "
              "YV16 (4:2:2), YV24 (4:4:4), YV411 (4:1:1) or Y8 (grey)");
    // More than 16 bits is no format at all; it is named for what it holds.
    VideoInfo wide;
    wide.width = 16;
    wide.height = 8;
    wide.format = static_cast<ColorFormat>(0x2001);
    const PClip deeper(new PellixHost::FrameListClip(wide, {}));
    const std::string expected = "px_invert : the first clip has 32 bits per sample, but it must be planar with 8 to 16 "
                                 "bits per sample: YV12 (4:2:0)";
    EXPECT_EQ(host.errorOf("px_invert", {deeper}).substr(0, expected.size()), expected);
}

TEST(PointDepth, AHostThatDoesNotAnnounceDeepSamplesGetsDeepClipsRefused) {
    PellixHost::announceHostFeatures(0);
    ModuleHost host;  // the module reads the announcement when it is initialised
    PellixHost::announceHostFeatures(HOST_DEEP_SAMPLES);
    const PClip ten = host.clip(Image(16, 8, 0, -1, -1, withBits(ColorFormat::Y8, 10)));
    EXPECT_EQ(host.errorOf("px_invert", {ten}),
              "px_invert : the first clip is 16x8 Y10 (grey), but the host does not announce deep samples "
              "(HOST_DEEP_SAMPLES), so its frames of more than 8 bits cannot be taken");
    EXPECT_EQ(host.errorOf("px_invert", {host.clip(Image(16, 8))}), "");
    ModuleHost announcing;
    EXPECT_EQ(announcing.errorOf("px_invert", {ten}), "");
}

}  // namespace
}  // namespace PellixTest
