// The shape generators through the loaded module, coordinate texts read into offsets, and the
// size bound on shape texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "filters/morphology/coordinate_list.h"
#include "filters/morphology/shapes.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

using Pellix::Shape;

// Compares the module's output with literal texts, so point order and spacing are pinned too: dx
// ascends in the outer position, dy ascends within it, and a space follows every number, including
// the last.
TEST(Shapes, GiveTheirExactTexts) {
    struct Case {
        const char* function;
        std::vector<AVSValue> positional;
        std::vector<NamedArg> named;
        const char* text;
    };
    const std::string square1 = "-1 -1 -1 0 -1 1 0 -1 0 0 0 1 1 -1 1 0 1 1 ";
    const std::string plus = "-1 0 0 -1 0 0 0 1 1 0 ";
    // Radius 2 serves both circle and diamond. For (1,1) the circle has 1+1 <= 4 and the diamond
    // 1+1 <= 2, so it is in; for (2,1) they have 5 > 4 and 3 > 2, so it is out. Thirteen points
    // remain either way.
    const std::string circle2 = "-2 0 -1 -1 -1 0 -1 1 0 -2 0 -1 0 0 0 1 0 2 1 -1 1 0 1 1 2 0 ";
    const std::string rectangle21 = "-2 -1 -2 0 -2 1 -1 -1 -1 0 -1 1 0 -1 0 0 0 1 1 -1 1 0 1 1 2 -1 2 0 2 1 ";
    // With radii 2 and 1 the corner (1,1) fails both rules: 1*1 + 1*4 = 5 > 4 for the ellipse, 1*1
    // + 2*1 = 3 > 2 for the losange. Only the two axes are left.
    const std::string flat21 = "-2 0 -1 0 0 -1 0 0 0 1 1 0 2 0 ";
    const std::string upright02 = "0 -2 0 -1 0 0 0 1 0 2 ";
    // An omitted radius counts as 1, a zero radius still yields the centre, and one negative
    // radius is enough to empty the text. The table keeps pointers into the strings above, so they
    // must outlive it.
    const Case cases[] = {
        {"px_square", {1}, {}, square1.c_str()},
        {"px_square", {}, {}, square1.c_str()},
        {"px_square", {0}, {}, "0 0 "},
        {"px_square", {-1}, {}, ""},
        {"px_circle", {1}, {}, plus.c_str()},
        {"px_diamond", {1}, {}, plus.c_str()},
        {"px_circle", {2}, {}, circle2.c_str()},
        {"px_diamond", {2}, {}, circle2.c_str()},
        {"px_circle", {}, {}, plus.c_str()},
        {"px_circle", {0}, {}, "0 0 "},
        {"px_diamond", {-3}, {}, ""},
        {"px_rectangle", {2, 1}, {}, rectangle21.c_str()},
        {"px_rectangle", {}, {{"hor_radius", 2}}, rectangle21.c_str()},
        {"px_rectangle", {}, {}, square1.c_str()},
        {"px_rectangle", {}, {{"ver_radius", 0}}, "-1 0 0 0 1 0 "},
        {"px_ellipse", {2, 1}, {}, flat21.c_str()},
        {"px_losange", {2, 1}, {}, flat21.c_str()},
        {"px_ellipse", {0, 2}, {}, upright02.c_str()},
        {"px_losange", {0, 2}, {}, upright02.c_str()},
        {"px_ellipse", {2, 0}, {}, "-2 0 -1 0 0 0 1 0 2 0 "},
        {"px_losange", {0, 0}, {}, "0 0 "},
        {"px_ellipse", {-1, 2}, {}, ""},
        {"px_losange", {2, -1}, {}, ""},
        {"px_rectangle", {0, -1}, {}, ""},
    };
    ModuleHost host;
    for (const Case& c : cases) {
        std::string args;
        // Used only in the failure message; AsInt means the table's arguments have to be integers.
        for (const AVSValue& v : c.positional) args += std::to_string(v.AsInt()) + " ";
        for (const NamedArg& n : c.named) args += n.name + "=" + std::to_string(n.value.AsInt()) + " ";
        EXPECT_EQ(host.stringOf(c.function, c.positional, c.named), c.text) << c.function << "(" << args << ")";
    }
}

// The number of pairs of a text.
size_t pairsOf(const std::string& text) {
    // Offsets are a flat list with x and y alternating, hence the halving; a lone last integer
    // would not be counted.
    return Pellix::parseCoordinateList(text).offsets.size() / 2;
}

// Here the two shapes differ. By columns from the centre outwards, the ellipse has 5 + 2*3 + 2*3 +
// 2*1 = 19 points and the losange 5 + 2*3 + 2*1 + 2*1 = 15.
TEST(Shapes, EllipseAndLosangeOfRadiiThreeAndTwo) {
    ModuleHost host;
    EXPECT_EQ(pairsOf(host.stringOf("px_ellipse", {3, 2})), 19u);
    EXPECT_EQ(pairsOf(host.stringOf("px_losange", {3, 2})), 15u);
}

// Straightforward: every point of the bounding box tested in exact integers.
std::string referenceText(Shape shape, long long h, long long v) {
    std::string text;
    // A negative radius leaves its loop without a pass, which gives the empty text expected for
    // such shapes.
    for (long long dx = -h; dx <= h; ++dx)
        for (long long dy = -v; dy <= v; ++dy) {
            bool in = true;
            switch (shape) {
                case Shape::Square:
                case Shape::Rectangle: break;
                // Circle and diamond read only h, so callers must pass the same value as v or the
                // box would cut the shape.
                case Shape::Circle: in = dx * dx + dy * dy <= h * h; break;
                case Shape::Diamond: in = std::llabs(dx) + std::llabs(dy) <= h; break;
                // Multiplied out instead of divided, so a zero radius needs no special case: with
                // v = 0 only dy = 0 is visited and 0 <= 0 keeps the whole row.
                case Shape::Ellipse: in = dx * dx * v * v + dy * dy * h * h <= h * h * v * v; break;
                case Shape::Losange: in = v * std::llabs(dx) + h * std::llabs(dy) <= h * v; break;
            }
            if (in) text += std::to_string(dx) + " " + std::to_string(dy) + " ";
        }
    return text;
}

TEST(Shapes, MatchTheConditionsPointByPointAndKnowTheirSize) {
    const Shape two[] = {Shape::Rectangle, Shape::Ellipse, Shape::Losange};
    const Shape one[] = {Shape::Square, Shape::Circle, Shape::Diamond};
    // Small radii, and radii past 181 where h^2 v^2 no longer fits 32 bits.
    std::vector<std::pair<int, int>> radii = {{300, 250}, {250, 300}, {1000, 3}, {3, 1000}, {701, 1}};
    // Starting at -1 covers negative and zero radii, alone and combined with positive ones.
    for (int h = -1; h <= 9; ++h)
        for (int v = -1; v <= 9; ++v) radii.push_back({h, v});
    for (const auto& [h, v] : radii) {
        for (Shape s : two) {
            const std::string text = Pellix::shapeText(s, h, v);
            ASSERT_EQ(text, referenceText(s, h, v)) << int(s) << " " << h << "," << v;
            // The predicted size must equal the built length to the byte, because the limit is
            // tested against it.
            ASSERT_EQ(Pellix::shapeTextSize(s, h, v), text.size()) << int(s) << " " << h << "," << v;
        }
        for (Shape s : one) {
            const std::string text = Pellix::shapeText(s, h, h);
            ASSERT_EQ(text, referenceText(s, h, h)) << int(s) << " " << h;
            ASSERT_EQ(Pellix::shapeTextSize(s, h, h), text.size()) << int(s) << " " << h;
        }
    }
}

TEST(Shapes, RefuseTextsBeyondSixtyFourMebibytes) {
    ModuleHost host;
    EXPECT_EQ(host.errorOf("px_circle", {100000}),
              "px_circle : the shape of radius 100000 would need a text of more than 64 MiB");
    EXPECT_EQ(host.errorOf("px_ellipse", {100000, 100000}),
              "px_ellipse : the shape of radii 100000 and 100000 would need a text of more than 64 MiB");
    EXPECT_EQ(host.errorOf("px_losange", {INT_MAX, INT_MAX}),
              "px_losange : the shape of radii 2147483647 and 2147483647 would need a text of more than 64 MiB");
    // A shape one sample wide can still be too long: 40000001 points of at least 4 characters each
    // exceed 67108864 bytes.
    EXPECT_EQ(host.errorOf("px_rectangle", {0, 20000000}),
              "px_rectangle : the shape of radii 0 and 20000000 would need a text of more than 64 MiB");
    EXPECT_EQ(host.errorOf("px_diamond", {INT_MAX}),
              "px_diamond : the shape of radius 2147483647 would need a text of more than 64 MiB");

    // The bound is on the exact size: the largest square that fits is given in full.
    int r = 1;
    while (Pellix::shapeTextSize(Shape::Square, r + 1, r + 1) <= Pellix::kShapeTextLimit) ++r;
    // The loop stops with r fitting and r + 1 not, so these two checks sit on either side of the
    // limit.
    EXPECT_EQ(host.stringOf("px_square", {r}).size(), Pellix::shapeTextSize(Shape::Square, r, r));
    EXPECT_NE(host.errorOf("px_square", {r + 1}), "");
}

TEST(CoordinateList, ReadsPairsFromAnySeparators) {
    struct Case {
        const char* text;
        std::vector<int32_t> offsets;
    };
    // Odd counts are kept as they are, and a word that is no number still yields an entry:
    // "square" gives 0, while "cos" gives 1, the cosine of 0.
    const Case cases[] = {
        {"(1,0);(-1,0)", {1, 0, -1, 0}},
        {"1 0 -1 0", {1, 0, -1, 0}},
        {"1 2 3", {1, 2, 3}},
        {"", {}},
        {" ();,. ", {}},
        {"1.5 -2", {1, 5, -2}},  // the full stop separates
        {"square", {0}},
        {"2x 3", {2, 3}},
        {"cos 1e2", {1, 100}},
        {"1e10 -1e10", {INT32_MAX, INT32_MIN}},  // held at the ends of the 32-bit range
        {"/ 4", {0, 4}},                          // NaN reads as 0
    };
    for (const Case& c : cases) {
        const Pellix::CoordinateList list = Pellix::parseCoordinateList(c.text);
        EXPECT_EQ(list.offsets, c.offsets) << "'" << c.text << "'";
        // The count is of integers, not pairs: "1 2 3" gives 3.
        EXPECT_EQ(list.count, static_cast<int32_t>(c.offsets.size())) << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace PellixTest
