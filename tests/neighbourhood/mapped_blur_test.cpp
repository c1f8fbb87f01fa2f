// px_mappedblur through the loaded module: closeness to the centre, both modes, the kernel text
// and its refusals, and the rectangle as the whole image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {


// A 3x3 picture (centre first, then the eight neighbours in row order) in the top-left corner of
// an 8x4 frame, and the map value at its centre. The blur runs on that 3x3 rectangle only, so the
// centre sees exactly these neighbours.
int blurredCentre(ModuleHost& host, int centre, const std::vector<int>& around, int map, const char* kernel,
                  const char* mode) {
    Image img(8, 4, 0), mapImg(8, 4, 0);
    const int pos[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    img.at(0, 1, 1) = uint8_t(centre);
    for (int i = 0; i < 8; ++i) img.at(0, pos[i][0], pos[i][1]) = uint8_t(around[i]);
    mapImg.at(0, 1, 1) = uint8_t(map);
    const Image out = host.run("px_mappedblur", {host.clip(img), host.clip(mapImg)},
                               {{"kernel", kernel}, {"mode", mode}, {"w", 3}, {"h", 3}});
    return out.at(0, 1, 1);
}

TEST(MappedBlur, RegistersItsParameters) {
    ModuleHost host;
    const auto* f = host.env.find("px_mappedblur");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->params, "cc[kernel]s[mode]s" + kCommonSuffix);
}

TEST(MappedBlur, CentreValues) {
    struct Case {
        const char* what;
        int centre;
        std::vector<int> around;
        int map;
        const char* kernel;
        const char* mode;
        int out;
    };
    const char* box = "1 1 1 1 1 1 1 1 1";
    const std::vector<int> twoClose = {103, 200, 106, 0, 220, 30, 250, 180};  // map 10: only 103 and 106
    const Case cases[] = {
        {"dump, two close", 100, twoClose, 10, box, "dump", (100 + 103 + 106 + 1) / 3},
        {"replace, two close", 100, twoClose, 10, box, "replace", (100 * 7 + 103 + 106 + 4) / 9},
        {"difference equal to the map", 100, {0, 0, 0, 0, 110, 0, 0, 0}, 10, "0 0 0 0 1 1 0 0 0", "dump", 100},
        {"difference below the map", 100, {0, 0, 0, 0, 110, 0, 0, 0}, 11, "0 0 0 0 1 1 0 0 0", "dump", 105},
        {"map 255, all close", 10, {20, 30, 40, 50, 60, 70, 80, 90}, 255, box, "replace", (450 + 4) / 9},
        {"map 255, a difference of 255", 0, {255, 255, 255, 255, 255, 255, 255, 255}, 255, box, "replace", 0},
        {"map 255, a difference of 254", 0, {254, 254, 254, 254, 254, 254, 254, 254}, 255, box, "replace",
         (8 * 254 + 4) / 9},
        {"dump, no weight left", 77, {0, 0, 0, 0, 0, 0, 0, 0}, 5, "1 1 1 1 0 1 1 1 1", "dump", 77},
        {"negative result clamped", 50, {50, 50, 50, 50, 50, 50, 50, 50}, 255, "-1 -1 -1 -1 1 -1 -1 -1 -1 1",
         "replace", 0},
        {"large result clamped", 200, {200, 200, 200, 200, 200, 200, 200, 200}, 0, "0 0 0 0 2 0 0 0 0 1", "replace",
         255},
        {"explicit normalisation", 20, {20, 20, 20, 20, 20, 20, 20, 20}, 0, "1 1 1 1 1 1 1 1 1 3", "replace",
         (180 + 1) / 3},
        {"normalisation 0 is 1", 90, {0, 0, 0, 0, 0, 0, 0, 0}, 0, "0 0 0 0 2 0 0 0 0 0", "replace", 180},
        {"negative normalisation", 90, {0, 0, 0, 0, 0, 0, 0, 0}, 0, "0 0 0 0 -2 0 0 0 0 -4", "replace",
         (-180 - 2) / -4},
        {"dump ignores the normalisation", 90, {0, 0, 0, 0, 0, 0, 0, 0}, 0, "0 0 0 0 2 0 0 0 0 8", "dump", 90},
    };
    ModuleHost host;
    for (const Case& c : cases)
        EXPECT_EQ(blurredCentre(host, c.centre, c.around, c.map, c.kernel, c.mode), c.out) << c.what;
}

// A zero map keeps every sample in both modes; the defaults are the box kernel in replace mode.
TEST(MappedBlur, ZeroMapKeepsTheImageAndDefaultsAreBoxReplace) {
    ModuleHost host;
    const Image img = randomImage(32, 8, 41), zero(32, 8, 0, 0, 0), full(32, 8, 255, 255, 255);
    for (const char* mode : {"replace", "dump"}) {
        const Image out = host.run("px_mappedblur", {host.clip(img), host.clip(zero)},
                                   {{"mode", mode}, {"U", 3}, {"V", 3}});
        EXPECT_EQ(out, img) << mode;
    }
    const Image byDefault = host.run("px_mappedblur", {host.clip(img), host.clip(full)});
    const Image spelledOut = host.run("px_mappedblur", {host.clip(img), host.clip(full)},
                                      {{"kernel", "1 1 1 1 1 1 1 1 1 9"}, {"mode", "replace"}});
    EXPECT_EQ(byDefault.planes[0], spelledOut.planes[0]);
    EXPECT_NE(byDefault.planes[0], img.planes[0]);
}

// The per-pixel rule written out with clamped neighbours, on rectangles from one sample up inside
// random planes: nothing around a rectangle leaks in, and the map is read at the pixel itself.
TEST(MappedBlur, FollowsThePerPixelRuleInsideTheRectangle) {
    const int c[9] = {1, -2, 3, 2, 4, 1, -1, 2, 1};
    const char* kernel = "1 -2 3 2 4 1 -1 2 1 7";
    const Rect rects[] = {{0, 0, 20, 8}, {3, 2, 1, 1}, {5, 1, 2, 1}, {1, 3, 1, 4}, {7, 2, 9, 5}};
    ModuleHost host;
    const Image img = randomImage(20, 8, 5), map = randomImage(20, 8, 6);
    for (const char* mode : {"replace", "dump"})
        for (const Rect& r : rects) {
            const Image out = host.run("px_mappedblur", {host.clip(img), host.clip(map)},
                                       {{"kernel", kernel}, {"mode", mode}, {"offX", r.offX}, {"offY", r.offY},
                                        {"w", r.w}, {"h", r.h}});
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    const int px = r.offX + x, py = r.offY + y, p = img.at(0, px, py), m = map.at(0, px, py);
                    int weight = 0, sum = 0;
                    for (int i = 0; i < 9; ++i) {
                        const int q = img.at(0, r.offX + std::clamp(x + i % 3 - 1, 0, r.w - 1),
                                             r.offY + std::clamp(y + i / 3 - 1, 0, r.h - 1));
                        const bool close = i == 4 || std::abs(q - p) < m;
                        if (close) weight += c[i], sum += c[i] * q;
                        else if (mode[0] == 'r') sum += c[i] * p;
                    }
                    int v = mode[0] == 'r' ? (sum + 7 / 2) / 7 : weight == 0 ? p : (sum + weight / 2) / weight;
                    v = std::clamp(v, 0, 255);
                    ASSERT_EQ(out.at(0, px, py), v) << mode << " rect " << r.offX << "," << r.offY << "," << r.w
                                                    << "x" << r.h << " at " << x << "," << y;
                }
        }
}

TEST(MappedBlur, RefusesShortKernelsAndUnknownModes) {
    ModuleHost host;
    const PClip a = host.clip(Image(16, 4)), b = host.clip(Image(16, 4));
    EXPECT_EQ(host.errorOf("px_mappedblur", {a, b}, {{"kernel", "1 1 1 1 1 1 1 1"}}), "px_mappedblur : unvalid kernel");
    EXPECT_EQ(host.errorOf("px_mappedblur", {a, b}, {{"kernel", ""}, {"mode", "bogus"}}),
              "px_mappedblur : unvalid kernel");
    for (const char* mode : {"Replace", "dump ", "", "blur"})
        EXPECT_EQ(host.errorOf("px_mappedblur", {a, b}, {{"mode", mode}}),
                  std::string("px_mappedblur : unvalid mode \"") + mode + "\" (use \"replace\" or \"dump\")")
            << mode;
    EXPECT_EQ(host.errorOf("px_mappedblur", {a, b}, {{"kernel", "1 1 1 1 1 1 1 1 1 1 1 1"}, {"mode", "dump"}}), "");
}

// A block within the vector kernels' bounds, so every level runs its own form.
TEST(MappedBlur, EveryLevelMatchesPlain) {
    for (const char* mode : {"replace", "dump"})
        compareLevels("px_mappedblur", {}, {{"kernel", "1 2 1 2 -3 2 1 2 1"}, {"mode", mode}, {"U", 3}, {"V", 3}});
}

}  // namespace
}  // namespace PellixTest
