// px_edge and px_mappedblur at 9 to 16 bits through the loaded module: each rule at depth against
// the samples it is computed from (every format, every plane), the thresholds' defaults and range,
// sums that need more than 32 bits, and every processor level against plain at every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {

constexpr ColorFormat kFormats[] = {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411,
                                    ColorFormat::Y8};
constexpr int kDepths[] = {9, 10, 12, 16};
const std::vector<NamedArg> kAllPlanes = {{"U", 3}, {"V", 3}};

// The 3x3 window of (x, y) with the plane's border samples standing in for what lies beyond.
std::array<int64_t, 9> windowAt(const Image& img, int p, int x, int y) {
    std::array<int64_t, 9> q;
    for (int i = 0; i < 9; ++i)
        q[i] = img.sample(p, std::clamp(x + i % 3 - 1, 0, img.planeWidth(p) - 1),
                          std::clamp(y + i / 3 - 1, 0, img.planeHeight(p) - 1));
    return q;
}

// Every sample of every plane of out against rule(window of the input, and of the map).
void expectRule(const Image& out, const Image& in, const Image* map,
                const std::function<int64_t(const std::array<int64_t, 9>&, int64_t m, int plane)>& rule,
                const std::string& what) {
    for (int p = 0; p < out.planeCount(); ++p)
        for (int y = 0; y < out.planeHeight(p); ++y)
            for (int x = 0; x < out.planeWidth(p); ++x) {
                const int64_t m = map ? map->sample(p, x, y) : 0;
                ASSERT_EQ(out.sample(p, x, y), rule(windowAt(in, p, x, y), m, p))
                    << what << ", plane " << p << " at " << x << "," << y;
            }
}

// body(format, max, its name) for every depth and format, until a failure.
void forEachDeepFormat(const std::function<void(ColorFormat format, int64_t max, const std::string& at)>& body) {
    for (int bits : kDepths)
        for (ColorFormat base : kFormats) {
            const ColorFormat format = withBits(base, bits);
            body(format, (int64_t{1} << bits) - 1, pixelTypeName(format));
            if (::testing::Test::HasFailure()) return;
        }
}

struct Block {
    const char* text;
    int64_t c[9];
    int64_t n;
};

int64_t weighted(const Block& k, const std::array<int64_t, 9>& q) {
    int64_t s = 0;
    for (int i = 0; i < 9; ++i) s += k.c[i] * q[i];
    return s;
}

TEST(EdgeDepth, DetectorsAndThresholdsAtEveryDepthAndFormat) {
    // Sums of 16-bit samples that need 64 bits (9 × 30000 × 65535) and a negative n.
    const Block custom[] = {{"1 2 1 0 0 0 -1 -2 -1", {1, 2, 1, 0, 0, 0, -1, -2, -1}, 16},
                            {"30000 30000 30000 30000 -30000 30000 30000 30000 30000 -7",
                             {30000, 30000, 30000, 30000, -30000, 30000, 30000, 30000, 30000}, -7}};
    ModuleHost host;
    forEachDeepFormat([&](ColorFormat format, int64_t max, const std::string& at) {
        const int bits = bitsPerSample(format);
        const Image a = randomImage(68, 6, bits * 7 + 1, bits % 2 ? 5 : 0, format);
        const PClip clip = host.clip(a);
        auto threshold = [&](int64_t v, int64_t t1, int64_t t2) { return v <= t1 ? 0 : v > t2 ? max : v; };
        // The default thresholds are 10 scaled to the depth.
        const int64_t ten = int64_t{10} << (bits - 8);
        expectRule(host.run("px_edge", {clip}, kAllPlanes), a, nullptr,
                   [&](const auto& q, int64_t, int) {
                       return threshold(std::abs(q[5] - q[3] + q[7] - q[1]) / 2, ten, ten);
                   },
                   "sobel " + at);
        std::vector<NamedArg> between = kAllPlanes;
        for (auto [name, value] : {std::pair{"thY1", max / 50}, std::pair{"thY2", max / 5},
                                   std::pair{"thC1", max / 5}, std::pair{"thC2", max / 50}})
            between.push_back({name, static_cast<int>(value)});
        between.push_back({"mode", "roberts"});
        expectRule(host.run("px_edge", {clip}, between), a, nullptr,
                   [&](const auto& q, int64_t, int p) {
                       const int64_t v = std::abs(2 * q[4] - q[5] - q[7]) / 2;
                       return p == 0 ? threshold(v, max / 50, max / 5) : threshold(v, max / 5, max / 50);
                   },
                   "roberts " + at);
        // Thresholds beyond the range are clamped to it: these give the raw magnitudes.
        std::vector<NamedArg> raw = kAllPlanes;
        for (const char* name : {"thY1", "thC1"}) raw.push_back({name, -5});
        for (const char* name : {"thY2", "thC2"}) raw.push_back({name, 70000});
        raw.push_back({"mode", "laplace"});
        expectRule(host.run("px_edge", {clip}, raw), a, nullptr,
                   [&](const auto& q, int64_t, int) {
                       int64_t around = 0;
                       for (int i = 0; i < 9; ++i) around += i == 4 ? 0 : q[i];
                       return threshold(std::abs(8 * q[4] - around) / 8, 0, max);
                   },
                   "laplace " + at);
        for (const Block& k : custom) {
            raw.back() = {"mode", k.text};
            expectRule(host.run("px_edge", {clip}, raw), a, nullptr,
                       [&](const auto& q, int64_t, int) { return threshold(std::abs(weighted(k, q) / k.n), 0, max); },
                       std::string(k.text) + " " + at);
        }
    });
}

TEST(MappedBlurDepth, BothModesAtEveryDepthAndFormat) {
    const Block kernels[] = {{"1 1 1 1 1 1 1 1 1", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
                             {"1 2 1 2 -3 2 1 2 1 -5", {1, 2, 1, 2, -3, 2, 1, 2, 1}, -5},
                             {"30000 -30000 30000 30000 30000 30000 30000 -30000 30000 32000",
                              {30000, -30000, 30000, 30000, 30000, 30000, 30000, -30000, 30000}, 32000}};
    ModuleHost host;
    forEachDeepFormat([&](ColorFormat format, int64_t max, const std::string& at) {
        const int bits = bitsPerSample(format);
        const Image a = randomImage(68, 6, bits * 5 + 2, bits % 2 ? 0 : 5, format);
        const Image map = randomImage(68, 6, bits * 5 + 3, 0, format);
        const PClip clip = host.clip(a), mapClip = host.clip(map);
        for (const Block& k : kernels)
            for (const char* mode : {"replace", "dump"}) {
                std::vector<NamedArg> named = kAllPlanes;
                named.push_back({"kernel", k.text});
                named.push_back({"mode", mode});
                const bool replace = mode[0] == 'r';
                expectRule(host.run("px_mappedblur", {clip, mapClip}, named), a, &map,
                           [&](const auto& q, int64_t m, int) {
                               int64_t weight = 0, sum = 0;
                               for (int i = 0; i < 9; ++i) {
                                   const bool close = i == 4 || std::abs(q[i] - q[4]) < m;
                                   if (close) weight += k.c[i], sum += k.c[i] * q[i];
                                   else if (replace) sum += k.c[i] * q[4];
                               }
                               const int64_t v = replace ? (sum + k.n / 2) / k.n
                                                 : weight == 0 ? q[4]
                                                               : (sum + weight / 2) / weight;
                               return std::clamp<int64_t>(v, 0, max);
                           },
                           std::string(mode) + " " + k.text + " " + at);
            }
    });
}

// A map at max lets in every neighbour but one differing by max; a map of 0 keeps the picture.
TEST(MappedBlurDepth, MapsAtTheEndsOfTheRange) {
    ModuleHost host;
    for (int bits : kDepths) {
        const ColorFormat format = withBits(ColorFormat::Y8, bits);
        const int max = (1 << bits) - 1;
        Image img(16, 3, 0, -1, -1, format);
        for (int x = 0; x < 16; ++x) img.setSample(0, x, 0, x % 2 ? max : max - 1);
        const Image zero(16, 3, 0, -1, -1, format), full(16, 3, max, -1, -1, format);
        for (const char* mode : {"replace", "dump"})
            EXPECT_EQ(host.run("px_mappedblur", {host.clip(img), host.clip(zero)}, {{"mode", mode}}), img)
                << mode << " " << bits;
        // Sample (5, 1) is 0 with 0, max and max - 1 above it: max differs by exactly max.
        const Image blurred = host.run("px_mappedblur", {host.clip(img), host.clip(full)});
        EXPECT_EQ(blurred.sample(0, 5, 1), (2 * (max - 1) + 6 * 0 + 4) / 9) << bits;
    }
}

// Every level against plain at every depth: the built-in detectors (16-bit lanes up to 12 or 14
// bits, 32-bit ones above), custom blocks in either lanes or too heavy for them, and both blur
// modes with kernels of each kind.
TEST(EdgeDepth, EveryLevelMatchesPlainAtEveryDepth) {
    CompareOptions options;
    options.depths = kProvenDepths;
    options.sizes = {{16, 2}, {36, 6}, {72, 10}, {130, 8}};
    for (const char* mode : {"sobel", "roberts", "laplace", "1 2 1 0 0 0 -1 -2 -1", "3 -7 0 1 9 -2 0 0 4 -5",
                             "20000 -20000 5 0 8 -10 10 -5 5 3", "30000 30000 30000 0 1 0 0 0 30000 4"})
        for (int t1 : {0, 65535}) {
            SCOPED_TRACE(std::string(mode) + " thY1=" + std::to_string(t1));
            compareLevels("px_edge", {},
                          {{"mode", mode}, {"thY1", t1}, {"thY2", 65535}, {"thC2", 100}, {"U", 3}, {"V", 3}}, options);
        }
}

TEST(MappedBlurDepth, EveryLevelMatchesPlainAtEveryDepth) {
    CompareOptions options;
    options.depths = kProvenDepths;
    options.sizes = {{16, 2}, {36, 6}, {72, 10}, {130, 8}};
    for (const char* kernel : {"1 1 1 1 1 1 1 1 1", "1 2 1 2 -3 2 1 2 1 -6", "20000 -20000 5 0 8 -10 10 -5 5 3",
                               "30000 30000 30000 0 1 0 0 0 30000"})
        for (const char* mode : {"replace", "dump"}) {
            SCOPED_TRACE(std::string(mode) + " " + kernel);
            compareLevels("px_mappedblur", {}, {{"kernel", kernel}, {"mode", mode}, {"U", 3}, {"V", 3}}, options);
        }
}

}  // namespace
}  // namespace PellixTest
