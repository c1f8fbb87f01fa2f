// px_expand and px_inpand through the loaded module: the rule against a reference for every mode,
// the shape texts as modes, plane modes, and every processor level against plain.
#include <gtest/gtest.h>

#include <climits>

#include "morphology_reference.h"

namespace PellixTest {
namespace {

// The limit caps how far a sample may rise, not the value it ends with. With thY 50 the eight
// neighbours go from 0 to 0 + 50 = 50, while the sample of 200 has nothing brighter around it and
// stays. px_inpand removes the sample, because its darkest neighbour is 0 and no thY is given to
// hold it back.
TEST(Expand, ASingleBrightSampleOnEveryLevel) {
    Image in(16, 8, 0);
    in.at(0, 5, 3) = 200;
    // Builds the expected luma: the whole 3 x 3 block gets the ring value first, then its middle
    // is overwritten, so the centre must come last.
    auto block = [](uint8_t ring, uint8_t centre) {
        Image out(16, 8, 0);
        for (int y = 2; y <= 4; ++y)
            for (int x = 4; x <= 6; ++x) out.at(0, x, y) = ring;
        out.at(0, 5, 3) = centre;
        return out.planes[0];
    };
    for (const auto& level : processorLevels()) {
        ModuleHost host;
        // The flags go into a fresh host before any filter runs in it, so no level inherits
        // anything from the one before.
        host.env.setCpuFlags(level.flags);
        EXPECT_EQ(host.run("px_expand", {host.clip(in)}, {{"thY", 255}}).planes[0], block(200, 200)) << level.name;
        EXPECT_EQ(host.run("px_expand", {host.clip(in)}, {{"thY", 50}}).planes[0], block(50, 200)) << level.name;
        EXPECT_EQ(host.run("px_inpand", {host.clip(in)}).planes[0], Image(16, 8, 0).planes[0]) << level.name;
    }
}

// Each mode may grow the segment in one direction only: horizontal widens it to columns 2 to 4 but
// keeps rows 2 to 4, vertical lengthens it to rows 1 to 5 but keeps column 3. Swapped axes would
// fail both comparisons.
TEST(Expand, LinesGrowAcrossOrAlongByMode) {
    // A vertical segment of 255 in column 3, rows 2 to 4.
    Image in(8, 8, 0);
    for (int y = 2; y <= 4; ++y) in.at(0, 3, y) = 255;
    Image wide(8, 8, 0), tall(8, 8, 0);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) wide.at(0, x, y) = 255;
    for (int y = 1; y <= 5; ++y) tall.at(0, 3, y) = 255;
    ModuleHost host;
    EXPECT_EQ(host.run("px_expand", {host.clip(in)}, {{"mode", "horizontal"}}).planes[0], wide.planes[0]);
    EXPECT_EQ(host.run("px_expand", {host.clip(in)}, {{"mode", "vertical"}}).planes[0], tall.planes[0]);
}

// The disc is tested in integers, so no rounding decides an edge point. For r = 2 it holds 13
// offsets: five with dx = 0, three each for dx = -1 and 1, and one each for dx = -2 and 2. The
// centre is among them.
Offsets circleOffsets(int r) {
    Offsets o;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            if (dx * dx + dy * dy <= r * r) o.push_back({dx, dy});
    return o;
}

TEST(ExpandInpand, EveryModeFollowsTheRule) {
    ModuleHost host;
    struct Mode {
        std::string text;
        Offsets offsets;
    };
    // Names, generated texts and hand-written lists are paired with the offsets they must mean.
    // The last text probes overflow: INT_MAX added to a column above 0 does not fit an int, so
    // such a neighbour has to be handled without a plain int sum. Its final 5 has no partner and
    // is dropped too.
    const Mode modes[] = {
        {"square", squareOffsets()},
        {"horizontal", {{-1, 0}, {0, 0}, {1, 0}}},
        {"vertical", {{0, -1}, {0, 0}, {0, 1}}},
        {"both", {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}},
        {host.stringOf("px_square", {1}), squareOffsets()},
        {host.stringOf("px_circle", {2}), circleOffsets(2)},
        {"(1,0)", {{1, 0}}},                             // no centre: the right neighbour
        {"(3,-2) (0,0) (3,-2)", {{3, -2}, {0, 0}}},       // repeats change nothing
        {"1 0 7", {{1, 0}}},                             // an odd last number is dropped
        {"", {}},
        {"2147483647 0 -2147483648 1 5", {{INT_MAX, 0}, {INT_MIN, 1}}},
    };
    // 0 forbids any change, 255 already allows every 8-bit step and 300 lies beyond the sample
    // range. Of the negative values, INT_MIN is the hardest, as an int cannot hold its negation.
    const int thresholds[] = {0, 1, 50, 255, 300, -3, INT_MIN};
    // The whole frame, an inner rectangle, one column, one row.
    const Rect rects[] = {{0, 0, 40, 12}, {8, 2, 16, 6}, {3, 0, 1, 12}, {5, 4, 13, 1}};
    const Image in = randomImage(40, 12, 77);
    for (const Mode& mode : modes)
        for (bool grow : {true, false})
            for (int t : thresholds)
                for (const Rect& r : rects) {
                    // The full luma plane is compared, not just the rectangle, so a write outside
                    // it fails as well.
                    const Image out = host.run(grow ? "px_expand" : "px_inpand", {host.clip(in)},
                                               {{"thY", t}, {"mode", mode.text.c_str()}, {"offX", r.offX},
                                                {"offY", r.offY}, {"w", r.w}, {"h", r.h}});
                    ASSERT_EQ(out.planes[0], expectedExtreme(in, r, mode.offsets, grow, t))
                        << (grow ? "expand" : "inpand") << " mode '" << mode.text << "' thY " << t << " rect "
                        << r.offX << "," << r.offY << "," << r.w << "," << r.h;
                }
}

// A mode that is neither a name nor a list of numbers would read as coordinates without a pair
// and leave the picture as it is: it is refused, naming the text and the modes.
TEST(ExpandInpand, AModeThatIsNeitherANameNorNumbersIsRefused) {
    ModuleHost host;
    const PClip c = host.clip(Image(16, 8));
    struct Case {
        const char* mode;
        const char* word;
    };
    // Names are case-sensitive, and a shape's name is no mode. Brackets, commas and semicolons
    // only separate words, so "(1,0);(2y,0)" is refused for "2y", which is not read as a 2 with
    // something behind it. The message quotes the offending word alone.
    const Case cases[] = {{"circle", "circle"}, {"Square", "Square"}, {"1 0 x 0", "x"}, {"(1,0);(2y,0)", "2y"}};
    for (const char* f : {"px_expand", "px_inpand"})
        for (const Case& c2 : cases)
            EXPECT_EQ(host.errorOf(f, {c}, {{"mode", c2.mode}}),
                      std::string(f) + " : unknown mode \"" + c2.mode + "\" (\"" + c2.word +
                          "\" is not a number): use \"square\", \"horizontal\", \"vertical\", \"both\" or a list of "
                          "coordinates such as px_circle(2)");
}

TEST(ExpandInpand, TheTextOfSquareOneIsSquare) {
    ModuleHost host;
    const Image in = randomImage(64, 16, 78);
    const std::string square1 = host.stringOf("px_square", {1});
    for (const char* f : {"px_expand", "px_inpand"}) {
        // Both argument lists start from the same copy and differ in the mode alone. With U and V
        // at 3 the comparison covers chroma under its own limit of 7 too.
        const std::vector<NamedArg> common = {{"thY", 40}, {"thC", 7}, {"U", 3}, {"V", 3}};
        std::vector<NamedArg> asText = common, asName = common;
        asText.push_back({"mode", square1.c_str()});
        asName.push_back({"mode", "square"});
        EXPECT_EQ(host.run(f, {host.clip(in)}, asText), host.run(f, {host.clip(in)}, asName)) << f;
    }
}

TEST(ExpandInpand, ChromaFollowsItsPlaneModeAndThreshold) {
    ModuleHost host;
    const Image in = randomImage(32, 8, 79);
    const Image out = host.run("px_expand", {host.clip(in)}, {{"thC", 0}, {"U", 2}, {"V", 3}});
    EXPECT_EQ(out.planes[1], in.planes[1]);  // copied into the new frame
    EXPECT_EQ(out.planes[2], in.planes[2]);  // a threshold of 0 leaves it
    // U is not processed here, unlike mode 2 above, which copies it. An Image built without a fill
    // value stands for what a new frame holds, so equality shows that the filter wrote nothing to
    // U.
    const Image left = host.run("px_inpand", {host.clip(in)});
    EXPECT_EQ(left.planes[1], Image(32, 8).planes[1]);  // as the host allocated it
}

// Shared by the two tests below. 1 is the smallest limit that still lets a sample move.
const int kSquareThresholds[] = {0, 1, 50, 255, 300, -3};

// No mode is passed, so this runs the default, which is the square.
TEST(ExpandInpand, SquareMatchesPlainOnEveryLevel) {
    for (const char* f : {"px_expand", "px_inpand"})
        for (int t : kSquareThresholds) compareLevels(f, {}, {{"thY", t}, {"thC", t}, {"U", 3}, {"V", 3}});
}

TEST(ExpandInpand, SquareMatchesPlainOnRowsAndNarrowRectangles) {
    // Luma sizes are even; rectangles reach one and three rows and a width of 8.
    const Rect rects[] = {{0, 0, 8, 1},  {8, 3, 8, 3},  {16, 1, 16, 1}, {0, 5, 24, 3},
                          {8, 0, 32, 2}, {0, 0, 48, 1}, {8, 2, 64, 9},  {16, 7, 8, 1}};
    // The rectangles come from the arguments, so the helper's own variation is switched off. All
    // of them fit the 80 x 12 frame, but the one of 64 x 9 at (8, 2) reaches column 72 and row 11,
    // past the edges of 48 x 8.
    CompareOptions options;
    options.sizes = {{48, 8}, {80, 12}};
    options.varyRectangles = false;
    for (const char* f : {"px_expand", "px_inpand"})
        for (int t : kSquareThresholds)
            for (const Rect& r : rects)
                compareLevels(f, {},
                              {{"thY", t}, {"thC", t}, {"U", 3}, {"V", 3}, {"offX", r.offX}, {"offY", r.offY},
                               {"w", r.w}, {"h", r.h}},
                              options);
}

// The coordinate text has no centre and reaches unequally: three columns left, two right, two rows
// up and one down. Mixed-up signs or axes at a border would therefore show.
TEST(ExpandInpand, PlainOnlyModesStayInsideTheirPlanes) {
    for (const char* f : {"px_expand", "px_inpand"})
        for (const char* mode : {"horizontal", "vertical", "both", "(2,1) (-3,0) (0,-2)"})
            compareLevels(f, {}, {{"mode", mode}, {"thY", 20}, {"U", 3}, {"V", 3}});
}

}  // namespace
}  // namespace PellixTest
