// px_invert and px_binarize through the loaded module, plane modes and rectangles included.
#include <gtest/gtest.h>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// Each direct test builds a ModuleHost, wraps Images as clips, runs a filter by name with named
// arguments and compares the planes that come back with values written out or computed from the
// input. Tests that walk processorLevels() make a new host for each level and set its CPU flags
// before running the filter. The EveryLevelMatchesPlain tests hand the work to compareLevels,
// which covers more depths and settings.
TEST(Invert, ComplementsLumaAndLeavesChromaByDefault) {
    ModuleHost host;
    Image in = randomImage(64, 16, 5);
    // Random samples might miss these three values, so they are planted before the clip is made.
    // 128 tells 255 - x (127) from 256 - x (128).
    in.at(0, 0, 0) = 0;
    in.at(0, 1, 0) = 128;
    in.at(0, 2, 0) = 255;
    const Image out = host.run("px_invert", {host.clip(in)});
    EXPECT_EQ(out.at(0, 0, 0), 255);
    EXPECT_EQ(out.at(0, 1, 0), 127);
    EXPECT_EQ(out.at(0, 2, 0), 0);
    for (size_t i = 0; i < in.planes[0].size(); ++i) ASSERT_EQ(out.planes[0][i], 255 - in.planes[0][i]);
    EXPECT_EQ(out.planes[1], in.planes[1]);
    EXPECT_EQ(out.planes[2], in.planes[2]);

    // Twice gives the input back, on all three planes.
    PClip once = host.call("px_invert", {host.clip(in)}, {{"U", 3}, {"V", 3}}).AsClip();
    EXPECT_EQ(host.run("px_invert", {once}, {{"U", 3}, {"V", 3}}), in);
}

TEST(Invert, PlaneModesFillCopyAndLeave) {
    ModuleHost host;
    const Image in = randomImage(32, 8, 6);
    // U = 2 (copy first) becomes leave on an in-place filter: the input's plane stays.
    Image out = host.run("px_invert", {host.clip(in)}, {{"U", 2}});
    EXPECT_EQ(out.planes[1], in.planes[1]);

    // A negative mode fills the plane with its magnitude, so -128 gives 128 in every U sample,
    // while V = 1 leaves the input's plane.
    out = host.run("px_invert", {host.clip(in)}, {{"Y", 3}, {"U", -128}, {"V", 1}});
    EXPECT_EQ(out.planes[1], std::vector<uint8_t>(in.planes[1].size(), 128));
    EXPECT_EQ(out.planes[2], in.planes[2]);

    out = host.run("px_invert", {host.clip(in)}, {{"Y", -255}});
    EXPECT_EQ(out.planes[0], std::vector<uint8_t>(in.planes[0].size(), 255));
}

TEST(Invert, FillTouchesOnlyTheRectangleOnEveryLevel) {
    for (const auto& level : processorLevels()) {
        ModuleHost host;
        host.env.setCpuFlags(level.flags);
        const Image in(64, 4, 9);
        // The rectangle covers x 8 to 23 on rows 1 and 2. A kernel that wrote whole vectors past
        // its edges would turn a 9 into 16 at x = 24 or on row 3.
        const Image out = host.run("px_invert", {host.clip(in)}, {{"Y", -16}, {"offX", 8}, {"w", 16}, {"offY", 1}, {"h", 2}});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(out.at(0, x, y), (x >= 8 && x < 24 && y >= 1 && y < 3) ? 16 : 9)
                    << level.name << " at " << x << "," << y;
    }
}

TEST(Invert, RefusesACopyFromASourceItDoesNotHave) {
    // Mode 4 asks for the second source, whether the filter works in place or on a new frame;
    // mode 2 in place is the output's own plane and always works.
    struct Case { const char* filter; const char* plane; int mode; const char* message; };
    const Case cases[] = {
        {"px_invert", "V", 4, "px_invert : V asks for a copy from a second source, which this filter has not"},
        {"px_lut", "Y", 4, "px_lut : Y asks for a copy from a second source, which this filter has not"},
        {"px_expand", "U", 4, "px_expand : U asks for a copy from a second source, which this filter has not"},
        {"px_invert", "Y", 2, ""},
    };
    ModuleHost host;
    const PClip clip = host.clip(Image(16, 16));
    // An empty message means the filter was created without an error.
    for (const Case& c : cases) EXPECT_EQ(host.errorOf(c.filter, {clip}, {{c.plane, c.mode}}), c.message) << c.filter;
}

TEST(Invert, EveryLevelMatchesPlain) {
    CompareOptions options;
    options.depths = kProvenDepths;
    compareLevels("px_invert", {}, {{"U", 3}, {"V", -40}}, options);
}

TEST(Binarize, ThresholdRuleBothFamiliesAndClamping) {
    struct Case { int threshold; bool upper; uint8_t in; uint8_t out; };
    // The compare is strict: in > threshold gives 255, and upper swaps the two results, so a
    // sample equal to the threshold gives 0 or 255 by family. Thresholds clamp to 0..255.
    // Unclamped, -5 would turn a 0 into 255; cut to a byte, 300 would become 44 and 255 would pass
    // it.
    const Case cases[] = {
        {128, false, 128, 0}, {128, false, 129, 255}, {128, true, 128, 255}, {128, true, 129, 0},
        {128, true, 0, 255},  {10, false, 200, 255},  {-5, false, 0, 0},     {-5, false, 1, 255},
        {300, false, 255, 0}, {300, true, 255, 255},  {0, true, 0, 255},     {0, true, 1, 0},
    };
    for (const auto& level : processorLevels()) {
        ModuleHost host;
        host.env.setCpuFlags(level.flags);
        for (const Case& c : cases) {
            const Image out = host.run("px_binarize", {host.clip(Image(16, 2, c.in))},
                                       {{"threshold", c.threshold}, {"upper", c.upper}});
            EXPECT_EQ(out.planes[0], std::vector<uint8_t>(32, c.out))
                << level.name << ": threshold " << c.threshold << " upper " << c.upper << " on " << int(c.in);
        }
    }
}

TEST(Binarize, EveryLevelMatchesPlain) {
    for (int threshold : {0, 10, 128, 255})
        for (bool upper : {false, true})
            compareLevels("px_binarize", {}, {{"threshold", threshold}, {"upper", upper}, {"U", 3}, {"V", 2}});
    // Deeper, the default threshold (half the range) and the ends of the range.
    CompareOptions deep;
    deep.depths = {9, 10, 12, 16};
    for (bool upper : {false, true}) {
        compareLevels("px_binarize", {}, {{"upper", upper}, {"U", 3}, {"V", 3}}, deep);
        compareLevels("px_binarize", {}, {{"threshold", 0}, {"upper", upper}, {"U", 3}}, deep);
        // 65535 is the top of the range at 16 bits and beyond it at 9, 10 and 12, where it counts
        // as the clip's maximum.
        compareLevels("px_binarize", {}, {{"threshold", 65535}, {"upper", upper}, {"V", 3}}, deep);
    }
}

}  // namespace
}  // namespace PellixTest
