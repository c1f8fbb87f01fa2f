// px_inflate and px_deflate through the loaded module: the rule by hand and against a reference.
#include <gtest/gtest.h>

#include "morphology_reference.h"

namespace PellixTest {
namespace {

// Only brighter neighbours enter the mean of px_inflate. Each sample of the ring has one, so it
// becomes 200 / 1 = 200 and not 200 / 8 = 25. px_deflate averages the darker ones: the centre has
// eight zeros and becomes 0.
TEST(InflateDeflate, ASingleBrightSample) {
    ModuleHost host;
    Image in(16, 8, 0);
    in.at(0, 5, 3) = 200;
    Image block(16, 8, 0);
    for (int y = 2; y <= 4; ++y)
        for (int x = 4; x <= 6; ++x) block.at(0, x, y) = 200;
    EXPECT_EQ(host.run("px_inflate", {host.clip(in)}).planes[0], block.planes[0]);
    EXPECT_EQ(host.run("px_deflate", {host.clip(in)}).planes[0], Image(16, 8, 0).planes[0]);
}

TEST(InflateDeflate, MeansOfTheBrighterNeighbours) {
    ModuleHost host;
    // Interior sample 10 with neighbours 20 and 40 and six of 10 or less: a = 30.
    Image in(8, 4, 5);
    in.at(0, 3, 1) = 10;
    in.at(0, 2, 0) = 20;
    in.at(0, 4, 2) = 40;
    // An equal neighbour must not count: with it the mean would be 70 / 3 = 23 instead of 60 / 2 =
    // 30. With thY 5 the rise stops at 10 + 5 = 15.
    in.at(0, 3, 2) = 10;
    EXPECT_EQ(host.run("px_inflate", {host.clip(in)}, {{"thY", 5}}).at(0, 3, 1), 15);
    EXPECT_EQ(host.run("px_inflate", {host.clip(in)}, {{"thY", 255}}).at(0, 3, 1), 30);

    // Top-left corner 0: its right and lower neighbours count twice, a = 300 / 5 = 60.
    Image corner(8, 4, 0);
    // Positions beyond the edge repeat the nearest sample. That gives 90 and 30 twice and 60 once,
    // while the corner's own 0 appears three times and is skipped as not brighter.
    corner.at(0, 1, 0) = 90;
    corner.at(0, 0, 1) = 30;
    corner.at(0, 1, 1) = 60;
    EXPECT_EQ(host.run("px_inflate", {host.clip(corner)}).at(0, 0, 0), 60);

    // The remainder is dropped: 0 with neighbours 1 and 2 becomes 1.
    Image small(8, 4, 0);
    small.at(0, 4, 1) = 1;
    small.at(0, 6, 3) = 2;
    EXPECT_EQ(host.run("px_inflate", {host.clip(small)}).at(0, 5, 2), 1);
}

TEST(InflateDeflate, FollowTheRuleOnEveryRectangle) {
    ModuleHost host;
    const Image in = randomImage(40, 12, 81, 5);  // few levels: many equal neighbours
    // 256 is the default thY at 8 bits, one above the largest sample.
    const int thresholds[] = {0, 5, 255, 256, 1000, -3, INT32_MIN};
    // The last rectangle is a single sample, with all its neighbours outside.
    const Rect rects[] = {{0, 0, 40, 12}, {8, 2, 16, 6}, {3, 0, 1, 12}, {5, 4, 13, 1}, {7, 7, 1, 1}};
    for (bool grow : {true, false})
        for (int t : thresholds)
            for (const Rect& r : rects) {
                const Image out = host.run(grow ? "px_inflate" : "px_deflate", {host.clip(in)},
                                           {{"thY", t}, {"offX", r.offX}, {"offY", r.offY}, {"w", r.w}, {"h", r.h}});
                ASSERT_EQ(out.planes[0], expectedMean(in, r, grow, t))
                    << (grow ? "inflate" : "deflate") << " thY " << t << " rect " << r.offX << "," << r.offY << ","
                    << r.w << "," << r.h;
            }
}

// Two 8-bit samples differ by at most 255, so thY 255 can never cut a change short and must match
// the default. In the second run both limits are 0, and chroma stays equal to the input only if
// thC is obeyed.
TEST(InflateDeflate, DefaultThresholdsImposeNoLimitAndChromaUsesThC) {
    ModuleHost host;
    const Image in = randomImage(32, 8, 82);
    EXPECT_EQ(host.run("px_inflate", {host.clip(in)}), host.run("px_inflate", {host.clip(in)}, {{"thY", 255}}));
    const Image out = host.run("px_deflate", {host.clip(in)}, {{"thY", 0}, {"thC", 0}, {"U", 3}, {"V", 3}});
    EXPECT_EQ(out, in);
}

TEST(InflateDeflate, StayInsideTheirPlanes) {
    // thC is not given, so luma runs with a limit of 30 and chroma with its default.
    for (const char* f : {"px_inflate", "px_deflate"}) compareLevels(f, {}, {{"thY", 30}, {"U", 3}, {"V", 3}});
}

}  // namespace
}  // namespace PellixTest
