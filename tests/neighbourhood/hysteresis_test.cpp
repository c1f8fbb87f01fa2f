// px_hysteresis through the loaded module: region growing against an independent labelling of
// the growth mask, the processing area as the whole image, chroma on the shared visited map,
// and regions as large as a 4096x4096 plane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/plane_filter.h"
#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// A luma picture from rows of text: '.' is 0, '1' is 1, any other character 255. An odd number
// of rows gets a blank row below, for 4:2:0.
Image picture(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    Image img(static_cast<int>(rows[0].size()), height + height % 2, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const char c = rows[y][x];
            img.at(0, x, y) = c == '.' ? 0 : c == '1' ? 1 : 255;
        }
    return img;
}

// The expected samples of one plane on its width x height area at (ox, oy): regions of the growth
// mask found by labelling (breadth first, 8-connected, inside the area), kept (max) when any pixel
// of them is also a seed; outside the area a new frame's blank (0, chroma 2^(bits-1)).
std::vector<int> expectedSamples(const Image& seed, const Image& growth, int p, int ox, int oy, int w, int h) {
    const int pw = seed.planeWidth(p);
    std::vector<int> label(static_cast<size_t>(w) * h, -1);
    std::vector<bool> keep;
    std::vector<int> queue;
    for (int start = 0; start < w * h; ++start) {
        if (label[start] >= 0 || !growth.sample(p, ox + start % w, oy + start / w)) continue;
        const int id = static_cast<int>(keep.size());
        keep.push_back(false);
        label[start] = id;
        queue.assign(1, start);
        for (size_t q = 0; q < queue.size(); ++q) {
            const int x = queue[q] % w, y = queue[q] / w;
            if (seed.sample(p, ox + x, oy + y)) keep[id] = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int i = ny * w + nx;
                    if (label[i] < 0 && growth.sample(p, ox + nx, oy + ny)) {
                        label[i] = id;
                        queue.push_back(i);
                    }
                }
        }
    }
    std::vector<int> out(static_cast<size_t>(pw) * seed.planeHeight(p), p == 0 ? 0 : 1 << (seed.bits() - 1));
    for (int i = 0; i < w * h; ++i)
        out[static_cast<size_t>(oy + i / w) * pw + ox + i % w] = label[i] >= 0 && keep[label[i]] ? seed.maxValue() : 0;
    return out;
}

// The same as bytes, for 8-bit clips.
std::vector<uint8_t> expectedPlane(const Image& seed, const Image& growth, int p, int ox, int oy, int w, int h) {
    const std::vector<int> samples = expectedSamples(seed, growth, p, ox, oy, w, h);
    return {samples.begin(), samples.end()};
}

std::vector<int> samplesOf(const Image& img, int p) {
    std::vector<int> out;
    for (int y = 0; y < img.planeHeight(p); ++y)
        for (int x = 0; x < img.planeWidth(p); ++x) out.push_back(img.sample(p, x, y));
    return out;
}

TEST(Hysteresis, RegisteredAfterMotionAndBeforeExpand) {
    ModuleHost host;
    const auto& f = host.env.functions();
    size_t i = 0;
    while (i < f.size() && f[i].name != "px_hysteresis") ++i;
    ASSERT_LT(i + 1, f.size());
    ASSERT_GE(i, 2u);
    EXPECT_EQ(f[i].params, "cc[Y]i[U]i[V]i[offX]i[offY]i[w]i[h]i[mmx]b[isse]b[sse2]b[sse3]b[d3now]b[d3now2]b");
    EXPECT_EQ(f[i + 1].name, "px_expand");
    // px_edge, when present, sits between px_lutxy and px_motion.
    EXPECT_EQ(f[i - 1].name, "px_motion");
    EXPECT_EQ(f[i - 1].params, "c[thY1]i[thY2]i[thC1]i[thC2]i[thT]i[sc_value]i[Y]i[U]i[V]i[offX]i[offY]i[w]i[h]i[mmx]b"
                               "[isse]b[sse2]b[sse3]b[d3now]b[d3now2]b");
    EXPECT_TRUE(f[i - 2].name == "px_edge" || f[i - 2].name == "px_lutxy") << f[i - 2].name;
}

TEST(Hysteresis, SmallMasks) {
    struct Case {
        const char* what;
        std::vector<std::string> seed, growth, out;
    };
    const Case cases[] = {
        {"both masks empty", {"....", "...."}, {"....", "...."}, {"....", "...."}},
        {"both masks full", {"####", "####"}, {"####", "####"}, {"####", "####"}},
        {"one seed fills only its blob",
         {"........", ".#......", "........"},
         {"##...##.", "##...##.", "........"},
         {"##......", "##......", "........"}},
        {"blobs touching diagonally are one region",
         {"......", "......", ".....#"},
         {"##....", "###...", "...###"},
         {"##....", "###...", "...###"}},
        {"a seed on a zero growth pixel grows nothing",
         {"......", "..#...", "......"},
         {".#.#..", ".#.#..", ".#.#.."},
         {"......", "......", "......"}},
        {"growth values of 1 grow like 255, seeds of 1 seed like 255",
         {".1....", "......", "......"},
         {"11....", ".1111.", "....1."},
         {"##....", ".####.", "....#."}},
    };
    ModuleHost host;
    for (const Case& c : cases) {
        const Image out = host.run("px_hysteresis", {host.clip(picture(c.seed)), host.clip(picture(c.growth))});
        EXPECT_EQ(out.planes[0], picture(c.out).planes[0]) << c.what;
    }
}

TEST(Hysteresis, RandomMasksMatchALabellingOfTheGrowthMask) {
    ModuleHost host;
    const int W = 36, H = 20;
    const Rect rects[] = {{0, 0, -1, -1}, {3, 1, 17, 9}, {5, 5, 1, 7}, {1, 3, 1, 1}, {20, 10, 40, 40}};
    for (int density : {2, 3, 8}) {
        Image growth = randomImage(W, H, 100 + density, density);  // 0 for about 1 in `density`
        Image seed = randomImage(W, H, 200 + density, 16);
        for (auto& plane : seed.planes)
            for (uint8_t& s : plane) s = s == 255 ? 255 : 0;  // about one seed in 16
        for (const Rect& r : rects) {
            const Image out = host.run("px_hysteresis", {host.clip(seed), host.clip(growth)},
                                       {{"U", 3}, {"V", 3}, {"offX", r.offX}, {"offY", r.offY}, {"w", r.w}, {"h", r.h}});
            const int w = r.w < 0 ? W : std::min(r.w, W - r.offX), h = r.h < 0 ? H : std::min(r.h, H - r.offY);
            const int wc = (w + r.offX) / 2 - r.offX / 2, hc = (h + r.offY) / 2 - r.offY / 2;
            SCOPED_TRACE("density " + std::to_string(density) + ", rect " + std::to_string(r.offX) + "," +
                         std::to_string(r.offY) + "," + std::to_string(r.w) + "," + std::to_string(r.h));
            EXPECT_EQ(out.planes[0], expectedPlane(seed, growth, 0, r.offX, r.offY, w, h));
            EXPECT_EQ(out.planes[1], expectedPlane(seed, growth, 1, r.offX / 2, r.offY / 2, wc, hc));
            EXPECT_EQ(out.planes[2], expectedPlane(seed, growth, 2, r.offX / 2, r.offY / 2, wc, hc));
        }
    }
}

TEST(Hysteresis, ABlobIsCutAtTheAreaEdge) {
    // The two arms meet only in column 0, which lies outside the area: the unseeded arm stays 0.
    ModuleHost host;
    const Image seed = picture({"..#...", "......", "......"});
    const Image growth = picture({"#####.", "#.....", "#####."});
    const Image out = host.run("px_hysteresis", {host.clip(seed), host.clip(growth)}, {{"offX", 1}, {"w", 5}});
    EXPECT_EQ(out.planes[0], picture({".####.", "......", "......"}).planes[0]);
}

TEST(Hysteresis, ChromaAloneUsesAMapOfTheLumaAreaSize) {
    // With luma left alone the map is first needed by a chroma call; an odd luma area of one
    // sample still has a one-sample chroma area.
    ModuleHost host;
    const Image all(8, 8, 255, 255, 255);
    for (const Rect& r : {Rect{1, 1, 1, 1}, Rect{0, 0, -1, -1}, Rect{3, 2, 4, 3}}) {
        const Image out = host.run("px_hysteresis", {host.clip(all), host.clip(all)},
                                   {{"Y", 1}, {"U", 3}, {"V", 3}, {"offX", r.offX}, {"offY", r.offY}, {"w", r.w}, {"h", r.h}});
        const int w = r.w < 0 ? 8 : r.w, h = r.h < 0 ? 8 : r.h;
        const int wc = (w + r.offX) / 2 - r.offX / 2, hc = (h + r.offY) / 2 - r.offY / 2;
        EXPECT_EQ(out.planes[0], std::vector<uint8_t>(64, 0));
        for (int p = 1; p < 3; ++p)
            EXPECT_EQ(out.planes[p], expectedPlane(all, all, p, r.offX / 2, r.offY / 2, wc, hc));
    }
}

// A square spiral one pixel wide with one-pixel gaps between its arms: one region whose every
// pixel lies on a single path of about half the plane.
Image spiral(int n) {
    Image img(n, n, 0, 0, 0);
    int x = 0, y = 0, dir = 0;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    auto drawn = [&](int px, int py) { return px >= 0 && py >= 0 && px < n && py < n && img.at(0, px, py); };
    auto blank = [&](int px, int py) { return px >= 0 && py >= 0 && px < n && py < n && !img.at(0, px, py); };
    img.at(0, 0, 0) = 255;
    for (int turns = 0; turns < 2;) {
        const int nx = x + dx[dir], ny = y + dy[dir];
        if (blank(nx, ny) && !drawn(nx + dx[dir], ny + dy[dir])) {
            x = nx;
            y = ny;
            img.at(0, x, y) = 255;
            turns = 0;
        } else {
            dir = (dir + 1) % 4;
            ++turns;
        }
    }
    return img;
}

TEST(Hysteresis, PlaneSizedRegionsGrowWithoutRecursion) {
    const int n = 4096;
    ModuleHost host;
    const Image path = spiral(n);
    size_t onPath = 0;
    for (uint8_t s : path.planes[0]) onPath += s != 0;
    ASSERT_GT(onPath, size_t(n) * n / 2 - size_t(2) * n);

    // Seeded at the outer end, the growth has to follow the whole path to its centre.
    Image seed(n, n, 0, 0, 0);
    seed.at(0, 0, 0) = 255;
    Image out = host.run("px_hysteresis", {host.clip(seed), host.clip(path)});
    EXPECT_TRUE(out.planes[0] == path.planes[0]);

    const Image full(n, n, 255, 0, 0);
    seed.at(0, 0, 0) = 0;
    seed.at(0, n / 2, n / 2) = 1;
    out = host.run("px_hysteresis", {host.clip(seed), host.clip(full)});
    EXPECT_TRUE(out.planes[0] == full.planes[0]);
}

TEST(Hysteresis, RegionsAtEveryDepthAndFormat) {
    // Non-zero samples of 1, 256 (whose low byte is 0) and max grow alike; the output is 0 or max.
    ModuleHost host;
    for (int bits : {9, 10, 12, 16})
        for (ColorFormat base : {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411,
                                 ColorFormat::Y8}) {
            const ColorFormat format = withBits(base, bits);
            SCOPED_TRACE(pixelTypeName(format));
            Image seed = randomImage(40, 12, static_cast<uint32_t>(bits), 0, format), growth = seed;
            const int values[] = {0, 1, 256, (1 << bits) - 1, 0};
            for (int p = 0; p < seed.planeCount(); ++p)
                for (int y = 0; y < seed.planeHeight(p); ++y)
                    for (int x = 0; x < seed.planeWidth(p); ++x) {
                        const int r = seed.sample(p, x, y);
                        seed.setSample(p, x, y, r % 23 == 0 ? values[1 + r % 3] : 0);
                        growth.setSample(p, x, y, values[(r >> 3) % 5]);
                    }
            const Rect rects[] = {{0, 0, -1, -1}, {5, 3, 22, 7}};
            for (const Rect& r : rects) {
                const Image out = host.run("px_hysteresis", {host.clip(seed), host.clip(growth)},
                                           {{"U", 3}, {"V", 3}, {"offX", r.offX}, {"offY", r.offY}, {"w", r.w}, {"h", r.h}});
                const Pellix::ProcessArea a = Pellix::resolveArea(r.offX, r.offY, r.w, r.h, 40, 12,
                                                                  planarLayout(format).chromaShiftX,
                                                                  planarLayout(format).chromaShiftY);
                for (int p = 0; p < out.planeCount(); ++p) {
                    const bool luma = p == 0;
                    EXPECT_EQ(samplesOf(out, p), expectedSamples(seed, growth, p, luma ? a.offX : a.offXc,
                                                                 luma ? a.offY : a.offYc, luma ? a.w : a.wc,
                                                                 luma ? a.h : a.hc))
                        << "plane " << p << ", rect " << r.offX << "," << r.offY;
                }
            }
        }
}

TEST(Hysteresis, EveryLevelMatchesPlainAtEveryDepth) {
    // Deeper than 8 bits the inputs are 0/max masks, five levels (a fifth of them 0) and random
    // samples, frame by frame.
    CompareOptions options;
    options.depths = kProvenDepths;
    options.sizes = {{20, 4}, {72, 10}, {130, 8}};
    options.extraPitches = {0};
    compareLevels("px_hysteresis", {}, {{"U", 3}, {"V", 3}}, options);
}

}  // namespace
}  // namespace PellixTest
