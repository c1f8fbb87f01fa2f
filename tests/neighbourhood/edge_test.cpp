// px_edge through the loaded module: detectors, thresholds, custom kernels and their trace, the
// rectangle as the whole image, and every processor level against plain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "filters/neighbourhood/edge.h"
#include "filters/neighbourhood/mapped_blur.h"
#include "host/core/trace.h"
#include "support/compare_levels.h"

namespace PellixTest {
namespace {


// The per-pixel rule written out directly: clamped neighbours, the detector's magnitude, then
// the two thresholds with the low one tested first.
uint8_t expectedEdge(const Image& img, int plane, int offX, int offY, int w, int h, int x, int y,
                     const std::string& mode, const int (&c)[9], int n, int t1, int t2) {
    auto p = [&](int dx, int dy) {
        return int(img.at(plane, offX + std::clamp(x + dx, 0, w - 1), offY + std::clamp(y + dy, 0, h - 1)));
    };
    int v;
    if (mode == "sobel") {
        v = std::abs(p(1, 0) - p(-1, 0) + p(0, 1) - p(0, -1)) / 2;
    } else if (mode == "roberts") {
        v = std::abs(2 * p(0, 0) - p(1, 0) - p(0, 1)) / 2;
    } else if (mode == "laplace") {
        int around = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) around += p(dx, dy);
        v = std::abs(8 * p(0, 0) - around) / 8;
    } else {
        int s = 0;
        for (int i = 0; i < 9; ++i) s += c[i] * p(i % 3 - 1, i / 3 - 1);
        v = std::abs(s / n);
    }
    return v <= t1 ? 0 : v > t2 ? 255 : uint8_t(v);
}

TEST(Edge, RegistersItsParameters) {
    ModuleHost host;
    const auto* f = host.env.find("px_edge");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->params, "c[mode]s[thY1]i[thY2]i[thC1]i[thC2]i" + kCommonSuffix);
}

// Every detector and threshold order on rectangles inside a random plane: the samples around a
// rectangle must not leak in, and nothing outside it is written (the output is a new frame, so
// the luma outside stays at the host's blank 0).
TEST(Edge, PlainKernelsFollowThePerPixelRuleInsideTheRectangle) {
    struct Case {
        const char* mode;
        int c[9];
        int n;
        int t1, t2;
    };
    const Case cases[] = {
        {"sobel", {}, 0, 10, 10},
        {"sobel", {}, 0, 40, 20},
        {"roberts", {}, 0, 0, 255},
        {"laplace", {}, 0, 3, 30},
        {"1 2 1 0 0 0 -1 -2 -1", {1, 2, 1, 0, 0, 0, -1, -2, -1}, 16, 5, 40},
        {"3 -7 0 1 9 -2 0 0 4 -5", {3, -7, 0, 1, 9, -2, 0, 0, 4}, -5, 20, 10},
    };
    const Rect rects[] = {{0, 0, 24, 10}, {5, 3, 11, 4}, {7, 2, 1, 1}, {2, 6, 9, 1}, {19, 0, 1, 7}};
    ModuleHost host;
    const Image in = randomImage(24, 10, 77);
    for (const Case& k : cases)
        for (const Rect& r : rects) {
            const Image out = host.run("px_edge", {host.clip(in)},
                                       {{"mode", k.mode}, {"thY1", k.t1}, {"thY2", k.t2}, {"offX", r.offX},
                                        {"offY", r.offY}, {"w", r.w}, {"h", r.h}, {"mmx", false}});
            for (int y = 0; y < in.height; ++y)
                for (int x = 0; x < in.width; ++x) {
                    const bool inside = x >= r.offX && x < r.offX + r.w && y >= r.offY && y < r.offY + r.h;
                    const int want = inside ? expectedEdge(in, 0, r.offX, r.offY, r.w, r.h, x - r.offX, y - r.offY,
                                                           k.mode, k.c, k.n, k.t1, k.t2)
                                            : 0;
                    ASSERT_EQ(out.at(0, x, y), want) << k.mode << " rect " << r.offX << "," << r.offY << ","
                                                     << r.w << "x" << r.h << " at " << x << "," << y;
                }
        }
}

// The documented cases, on every processor level (32 wide, so the MMX kernels run).
TEST(Edge, DetectorsAndThresholdsOnEveryLevel) {
    auto step = [](int value) {
        Image img(32, 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 16; x < 32; ++x) img.at(0, x, y) = uint8_t(value);
        return img;
    };
    auto columns = [](std::initializer_list<int> lit, uint8_t value) {
        std::vector<uint8_t> plane(32 * 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int x : lit) plane[y * 32 + x] = value;
        return plane;
    };
    struct Case {
        const char* what;
        Image in;
        std::vector<NamedArg> args;
        std::vector<uint8_t> luma;
    };
    const Case cases[] = {
        {"default on a flat area", Image(32, 4, 90), {}, std::vector<uint8_t>(128, 0)},
        {"default on a step of 100", step(100), {}, columns({15, 16}, 255)},
        {"roberts on a flat area", Image(32, 4, 200), {{"mode", "roberts"}}, std::vector<uint8_t>(128, 0)},
        // |8 * 0 - 300| / 8 and |8 * 100 - 500| / 8 beside the step, kept as they are.
        {"laplace raw magnitudes", step(100), {{"mode", "laplace"}, {"thY1", 0}, {"thY2", 255}},
         [] {
             std::vector<uint8_t> plane(128, 0);
             for (int y = 0; y < 4; ++y) plane[y * 32 + 15] = 300 / 8, plane[y * 32 + 16] = 300 / 8;
             return plane;
         }()},
        {"thresholds clamped", step(100), {{"mode", "laplace"}, {"thY1", -5}, {"thY2", 300}},
         [] {
             std::vector<uint8_t> plane(128, 0);
             for (int y = 0; y < 4; ++y) plane[y * 32 + 15] = 37, plane[y * 32 + 16] = 37;
             return plane;
         }()},
        // v = 30 with t1 = 50 > t2 = 20: the low threshold wins on every level.
        {"t1 > t2, v between", step(60), {{"thY1", 50}, {"thY2", 20}}, std::vector<uint8_t>(128, 0)},
        {"t1 > t2, v above t1", step(120), {{"thY1", 50}, {"thY2", 20}}, columns({15, 16}, 255)},
        {"t1 > t2, v below both", step(20), {{"thY1", 50}, {"thY2", 20}}, std::vector<uint8_t>(128, 0)},
        // A tenth value of 0 divides by 1; a negative one divides and the magnitude is taken after.
        {"normalisation 0", Image(32, 4, 77), {{"mode", "0 0 0 0 1 0 0 0 0 0"}, {"thY1", 0}, {"thY2", 255}},
         std::vector<uint8_t>(128, 77)},
        {"negative normalisation", Image(32, 4, 3), {{"mode", "0 0 0 0 5 0 0 0 0 -2"}, {"thY1", 0}, {"thY2", 255}},
         std::vector<uint8_t>(128, 7)},
    };
    for (const auto& level : processorLevels()) {
        ModuleHost host;
        host.env.setCpuFlags(level.flags);
        for (const Case& c : cases)
            EXPECT_EQ(host.run("px_edge", {host.clip(c.in)}, c.args).planes[0], c.luma) << level.name << ": " << c.what;
    }
}

TEST(Edge, ChromaUsesItsOwnThresholds) {
    ModuleHost host;
    Image in(32, 8, 0, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 16; ++x) in.at(1, x, y) = in.at(2, x, y) = 60;  // v = 30 beside the step
    const Image out = host.run("px_edge", {host.clip(in)},
                               {{"U", 3}, {"V", 3}, {"thY1", 40}, {"thY2", 40}, {"thC1", 0}, {"thC2", 255}});
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(out.at(p, x, y), (x == 7 || x == 8) ? 30 : 0) << p << " " << x;
}

TEST(Edge, TraceNamesTheDetectorAndTheCustomBlock) {
    struct Case {
        const char* mode;
        std::string trace;
    };
    const Case cases[] = {
        {"sobel", "Edge : using sobel detector\n"},
        {"roberts", "Edge : using roberts detector\n"},
        {"laplace", "Edge : using laplace detector\n"},
        {"1 2 1 0 0 0 -1 -2 -1",
         "Edge : using custom detector\n"
         "Edge :   1   2   1\n"
         "         0   0   0\n"
         "        -1  -2  -1\n"
         "normalize:  16\n"},
        {"1 2 1 0 0 0 -1 -2 -1 4 99",
         "Edge : using custom detector\n"
         "Edge :   1   2   1\n"
         "         0   0   0\n"
         "        -1  -2  -1\n"
         "normalize:   4\n"},
        {"1 2 1 0 0 0 -1 -2", "Edge : using custom detector\n"},
    };
    ModuleHost host;
    const PClip in = host.clip(Image(16, 4));
    std::string trace;
    PellixHost::observeTrace([&](int level, const std::string& text) {
        EXPECT_EQ(level, 2);
        trace += text + "\n";
    });
    for (const Case& c : cases) {
        trace.clear();
        host.errorOf("px_edge", {in}, {{"mode", c.mode}});
        EXPECT_EQ(trace, c.trace) << c.mode;
    }
    PellixHost::observeTrace({});
}

TEST(Edge, RefusesCustomTextsOfFewerThanNineWords) {
    ModuleHost host;
    const PClip in = host.clip(Image(16, 4));
    for (const char* mode : {"1 2 1 0 0 0 -1 -2", "Sobel", "", "  "})
        EXPECT_EQ(host.errorOf("px_edge", {in}, {{"mode", mode}}), "Edge : unvalid custom detector") << mode;
    EXPECT_EQ(host.errorOf("px_edge", {in}, {{"mode", "0 0 0 0 sobel 0 0 0 0"}}), "");
}

// Which custom blocks get an MMX candidate (16-bit sums that cannot wrap, and a normalisation
// that is a shift) and the vector ones (sums that cannot wrap, any normalisation).
TEST(Edge, CustomNormalisationAndVariantCandidates) {
    struct Case {
        const char* mode;
        int n;
        bool mmx, vector;
    };
    const Case cases[] = {
        {"1 2 1 0 0 0 -1 -2 -1", 16, true, true},
        {"0 0 0 0 0 0 0 0 0", 1, true, true},
        {"0 0 0 0 1 0 0 0 0", 2, true, true},
        {"10 -10 5 0 8 -10 10 -5 5", 64, true, true},          // sum 63
        {"20 -20 10 0 10 -10 10 -10 10", 128, false, true},    // sum 100
        {"20 -20 20 20 20 -20 20 -20 20", 180, false, false},  // sum 180
        {"1 2 1 0 0 0 -1 -2 -1 3", 3, false, true},
        {"1 2 1 0 0 0 -1 -2 -1 -4", -4, false, true},
        {"1 2 1 0 0 0 -1 -2 -1 128", 128, false, true},
        {"64 -64 0 0 0 0 0 0 0 64", 64, true, true},            // sum 128: 128 * 255 still fits
        {"65 -64 0 0 0 0 0 0 0 64", 64, false, false},          // sum 129 would wrap
        {"1000 0 0 0 0 0 0 0 0 1", 1, false, false},
    };
    for (const Case& c : cases) {
        Pellix::Coefficients3x3 k;
        ASSERT_TRUE(Pellix::readCoefficients3x3(c.mode, &Pellix::edgeDefaultNormalisation, k)) << c.mode;
        EXPECT_EQ(k.n, c.n) << c.mode;
        const auto list = Pellix::edgeKernels<uint8_t>(Pellix::EdgeDetector::Custom, k);
        size_t mmx = 0, vector = 0;
        for (const auto& e : list.entries()) {
            mmx += e.requiredFlags == Pellix::CpuMMX;
            vector += e.level >= Pellix::cpuLevel(Pellix::CpuSSE2);
        }
        EXPECT_EQ(mmx, (PELLIX_X86 && c.mmx) ? 1u : 0u) << c.mode;
        // The vector sets: all but the plain and the MMX one.
        EXPECT_EQ(vector, (PELLIX_X86 && c.vector) ? Pellix::kEdgeVariants.count - 2 : 0u) << c.mode;
    }
}

// Numbers become coefficients by truncation and their low 16 bits; words that are no number
// read as 0 (NaN and infinities included); the default normalisation sums in wrapping 16 bits
// (41701 wraps to -23835, whose next power of two is 1).
TEST(Edge, CoefficientTextReading) {
    struct Case {
        const char* text;
        int c[9];
        int edgeN, blurN;
    };
    const Case cases[] = {
        {"2.9 -2.9 70000 -70000 32768 x / 1e999 cos", {2, -2, 4464, -4464, -32768, 0, 0, 0, 1}, 1, -23835},
        {"32767 32767 32767 32767 32767 32767 32767 32767 32767", {32767, 32767, 32767, 32767, 32767, 32767, 32767,
                                                                   32767, 32767}, 32759, 32759},
        {"20000 20000 0 0 0 0 0 0 0", {20000, 20000}, 1, -25536},
        {"1 1 1 1 1 1 1 1 1 65536", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 1},
        {"  1   1 1 1 1 1 1 1 -1 ", {1, 1, 1, 1, 1, 1, 1, 1, -1}, 16, 9},
    };
    for (const Case& c : cases) {
        Pellix::Coefficients3x3 edge, blur;
        ASSERT_TRUE(Pellix::readCoefficients3x3(c.text, &Pellix::edgeDefaultNormalisation, edge)) << c.text;
        ASSERT_TRUE(Pellix::readCoefficients3x3(c.text, &Pellix::mappedBlurDefaultNormalisation, blur)) << c.text;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(edge.c[i], c.c[i]) << c.text << " c" << i;
        EXPECT_EQ(edge.n, c.edgeN) << c.text;
        EXPECT_EQ(blur.n, c.blurN) << c.text;
    }
}

// Every detector, threshold order and custom normalisation against plain, on the harness's
// sizes and rectangles.
TEST(Edge, EveryLevelMatchesPlain) {
    const char* modes[] = {"sobel", "roberts", "laplace",
                           "0 0 0 -1 1 0 0 0 0 1",            // n = 1
                           "0 0 0 0 1 0 0 0 0",               // n = 2
                           "1 2 1 0 0 0 -1 -2 -1",            // n = 16
                           "10 -10 5 0 8 -10 10 -5 5",        // n = 64
                           "3 -7 0 1 9 -2 0 0 4 -5"};         // not a power of two
    const std::pair<int, int> thresholds[] = {{10, 10}, {0, 255}, {50, 20}};
    for (const char* mode : modes)
        for (const auto& [t1, t2] : thresholds) {
            SCOPED_TRACE(std::string(mode) + " " + std::to_string(t1) + "/" + std::to_string(t2));
            compareLevels("px_edge", {},
                          {{"mode", mode}, {"thY1", t1}, {"thY2", t2}, {"thC1", t2}, {"thC2", t1}, {"U", 3}, {"V", 3}});
        }
}

// Sums at the 16-bit limit, and past it where a wrapped lane would give a small magnitude, on
// 0/255 masks where the extremes occur.
TEST(Edge, CustomKernelsAtTheLaneLimitMatchPlain) {
    CompareOptions options;
    options.source = [](int w, int h, int clip, int frame, ColorFormat format) {
        return randomImage(w, h, 900 + clip + frame, 2, format);
    };
    for (const char* mode : {"64 -64 0 0 0 0 0 0 0 64", "-64 -64 0 0 0 0 0 0 0 64", "64 64 0 0 0 0 0 0 0 64",
                             "256 0 0 0 0 0 0 0 0 64", "128 129 0 0 0 0 0 0 0 1"})
        compareLevels("px_edge", {}, {{"mode", mode}, {"thY1", 0}, {"thY2", 255}, {"U", 3}}, options);
}

// Areas from one sample upward inside a larger plane: the MMX kernels receive widths 8 and
// heights 1, which they hand to the plain kernel.
TEST(Edge, SmallAreasMatchPlain) {
    CompareOptions options;
    options.sizes = {{48, 10}};
    options.varyRectangles = false;
    options.frames = 1;
    for (const char* mode : {"sobel", "roberts", "laplace", "10 -10 5 0 8 -10 10 -5 5"})
        for (int w : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 40})
            for (int h : {1, 2, 3, 5}) {
                SCOPED_TRACE(std::string(mode) + " " + std::to_string(w) + "x" + std::to_string(h));
                compareLevels("px_edge", {},
                              {{"mode", mode}, {"thY1", 12}, {"thY2", 5}, {"U", 3}, {"V", 3}, {"offX", 3},
                               {"offY", 2}, {"w", w}, {"h", h}},
                              options);
            }
}

}  // namespace
}  // namespace PellixTest
