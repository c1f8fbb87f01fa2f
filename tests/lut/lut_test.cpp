// px_lut and px_lutxy through the loaded module: the tables seen in frames, the choice of each
// plane's expression, rectangles, and the expressions they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// A frame whose luma holds every value 0..255 in row 0 and again in row 1, and whose chroma
// planes hold 0..127 and 128..255.
Image everyValue() {
    Image in(256, 2);
    for (int x = 0; x < 256; ++x) in.at(0, x, 0) = in.at(0, x, 1) = static_cast<uint8_t>(x);
    for (int x = 0; x < 128; ++x) {
        in.at(1, x, 0) = static_cast<uint8_t>(x);
        in.at(2, x, 0) = static_cast<uint8_t>(x + 128);
    }
    return in;
}

TEST(Lut, RegisteredSideBySideWithTheirStrings) {
    ModuleHost host;
    const std::string common = "[Y]i[U]i[V]i[offX]i[offY]i[w]i[h]i[mmx]b[isse]b[sse2]b[sse3]b[d3now]b[d3now2]b";
    const auto& functions = host.env.functions();
    size_t lut = functions.size();
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].name == "px_lut") lut = i;
    ASSERT_LT(lut + 1, functions.size());
    EXPECT_EQ(functions[lut].params, "c[expr]s[yExpr]s[uExpr]s[vExpr]s" + common);
    EXPECT_EQ(functions[lut + 1].name, "px_lutxy");
    EXPECT_EQ(functions[lut + 1].params, "cc[expr]s[yExpr]s[uExpr]s[vExpr]s" + common);
}

TEST(Lut, TablesSeenInFrames) {
    const std::pair<const char*, std::function<int(int)>> cases[] = {
        {"x", [](int x) { return x; }},
        {"255 x -", [](int x) { return 255 - x; }},
        {"x 128 > 255 0 ?", [](int x) { return x > 128 ? 255 : 0; }},
        {"x 128 >", [](int x) { return x > 128 ? 1 : 0; }},
        {"x 2 *", [](int x) { return std::min(2 * x, 255); }},
        {"x pi *", [](int x) { return std::min(static_cast<int>(x * 3.1415927 + 0.5), 255); }},
        {"y", [](int) { return 0; }},
        {"x*2", [](int) { return 0; }},
        {"5 x", [](int x) { return x; }},
        {"x 1 2 +", [](int) { return 3; }},
        {"x -1 +", [](int x) { return std::max(x - 1, 0); }},
        {"x   2  + ", [](int x) { return std::min(x + 2, 255); }},
        {"x 0 /", [](int x) { return x == 0 ? 0 : 255; }},
        {"x 0 %", [](int) { return 0; }},
        {"x 10 % 20 *", [](int x) { return x % 10 * 20; }},
        {"254.5", [](int) { return 255; }},
        {"0.49", [](int) { return 0; }},
        {"x 100 - abs", [](int x) { return std::abs(x - 100); }},
        {"1e2 x &", [](int x) { return x > 0 ? 1 : 0; }},
        // Exclusive or as its single byte and as the UTF-8 degree sign.
        {"x 100 > x 200 > \xB0 255 *", [](int x) { return x > 100 && x <= 200 ? 255 : 0; }},
        {"x 100 > x 200 > \xC2\xB0 255 *", [](int x) { return x > 100 && x <= 200 ? 255 : 0; }},
    };
    ModuleHost host;
    const Image in = everyValue();
    const PClip clip = host.clip(in);
    for (const auto& [expr, expected] : cases) {
        const Image out = host.run("px_lut", {clip}, {{"expr", AVSValue(expr)}, {"U", 3}, {"V", 3}});
        for (int x = 0; x < 256; ++x) ASSERT_EQ(out.at(0, x, 1), expected(x)) << expr << " at x = " << x;
        for (int x = 0; x < 128; ++x) {
            ASSERT_EQ(out.at(1, x, 0), expected(x)) << expr << " on U at x = " << x;
            ASSERT_EQ(out.at(2, x, 0), expected(x + 128)) << expr << " on V at x = " << x + 128;
        }
    }
}

TEST(Lut, PlaneExpressionsAndModes) {
    ModuleHost host;
    const Image in = everyValue();
    const PClip clip = host.clip(in);

    // Nothing given: the processed planes keep their samples.
    EXPECT_EQ(host.run("px_lut", {clip}, {{"U", 3}, {"V", 3}}), in);

    // yExpr alone: Y becomes 0, U and V follow expr ("x").
    Image out = host.run("px_lut", {clip}, {{"yExpr", AVSValue("0")}, {"U", 3}, {"V", 3}});
    EXPECT_EQ(out.planes[0], std::vector<uint8_t>(in.planes[0].size(), 0));
    EXPECT_EQ(out.planes[1], in.planes[1]);
    EXPECT_EQ(out.planes[2], in.planes[2]);

    // A per-plane expression wins over expr only where it is given, even when it says "x".
    out = host.run("px_lut", {clip},
                   {{"expr", AVSValue("255 x -")}, {"uExpr", AVSValue("x")}, {"U", 3}, {"V", 3}});
    for (int x = 0; x < 256; ++x) ASSERT_EQ(out.at(0, x, 0), 255 - x);
    EXPECT_EQ(out.planes[1], in.planes[1]);
    for (int x = 0; x < 128; ++x) ASSERT_EQ(out.at(2, x, 0), 127 - x);

    // By default only Y is processed.
    out = host.run("px_lut", {clip}, {{"expr", AVSValue("0")}});
    EXPECT_EQ(out.planes[0], std::vector<uint8_t>(in.planes[0].size(), 0));
    EXPECT_EQ(out.planes[1], in.planes[1]);
    EXPECT_EQ(out.planes[2], in.planes[2]);
}

TEST(Lut, OutsideTheRectangleSamplesKeepTheirValues) {
    ModuleHost host;
    const Image in = randomImage(64, 16, 21);
    const Image out = host.run("px_lut", {host.clip(in)},
                               {{"expr", AVSValue("255 x -")}, {"offX", 6}, {"offY", 2}, {"w", 20}, {"h", 9}});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 6 && x < 26 && y >= 2 && y < 11;
            ASSERT_EQ(out.at(0, x, y), inside ? 255 - in.at(0, x, y) : in.at(0, x, y)) << x << "," << y;
        }
    EXPECT_EQ(out.planes[1], in.planes[1]);
}

TEST(Lut, IncompleteExpressionsAreRefusedAtCreation) {
    struct Case {
        std::vector<NamedArg> args;
        std::string message;
    };
    const Case cases[] = {
        {{{"expr", AVSValue("")}}, "px_lut : expr (for plane Y) \"\" is empty, so it has no value"},
        {{{"expr", AVSValue("   ")}}, "px_lut : expr (for plane Y) \"   \" is empty, so it has no value"},
        {{{"expr", AVSValue("x +")}}, "px_lut : expr (for plane Y) \"x +\" runs out of operands, so it has no value"},
        // A tab is no separator: "x\t2" is one word, and "+" lacks its second operand.
        {{{"expr", AVSValue("x\t2 +")}},
         "px_lut : expr (for plane Y) \"x\t2 +\" runs out of operands, so it has no value"},
        {{{"yExpr", AVSValue("1 2 ?")}}, "px_lut : yExpr \"1 2 ?\" runs out of operands, so it has no value"},
        // Refused whatever the plane's mode, as every table is built.
        {{{"vExpr", AVSValue("cos")}}, "px_lut : vExpr \"cos\" runs out of operands, so it has no value"},
        {{{"yExpr", AVSValue("x")}, {"expr", AVSValue("+")}},
         "px_lut : expr (for plane U) \"+\" runs out of operands, so it has no value"},
        // px_polish's refusal would read as the numbers 0 and 0: a black plane reported as success.
        {{{"expr", AVSValue("unvalid expression")}},
         "px_lut : expr (for plane Y) is \"unvalid expression\": px_polish could not read its infix text"},
        {{{"uExpr", AVSValue("unvalid expression")}},
         "px_lut : uExpr is \"unvalid expression\": px_polish could not read its infix text"},
        {{{"expr", AVSValue(" unvalid expression")}}, ""},
    };
    ModuleHost host;
    const PClip clip = host.clip(Image(16, 4));
    for (const Case& c : cases) EXPECT_EQ(host.errorOf("px_lut", {clip}, c.args), c.message);

    // A long generated text is cut in the message: 1,000 ones need 999 additions, not 1,000.
    std::string longText;
    for (int i = 0; i < 1000; ++i) longText += "1 ";
    for (int i = 0; i < 1000; ++i) longText += "+ ";
    EXPECT_EQ(host.errorOf("px_lut", {clip}, {{"expr", AVSValue(longText.c_str())}}),
              "px_lut : expr (for plane Y) \"" + longText.substr(0, 60) + "...\" runs out of operands, so it has no value");
}

TEST(Lut, HundredThousandWordsNeitherCrashNorHang) {
    // x followed by 49,999 times "1 +" and once "50000 -": 100,000 words giving x back.
    std::string expr = "x";
    for (int i = 1; i < 50000; ++i) expr += " 1 +";
    expr += " 49999 -";
    // And as deep as a polish text nests: 50,000 ones, then the 49,999 additions.
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "1 ";
    for (int i = 1; i < 50000; ++i) deep += "+ ";
    deep += "50000 - x +";
    ModuleHost host;
    const Image in = everyValue();
    EXPECT_EQ(host.run("px_lut", {host.clip(in)}, {{"expr", AVSValue(expr.c_str())}}), in);
    EXPECT_EQ(host.run("px_lut", {host.clip(in)}, {{"expr", AVSValue(deep.c_str())}}), in);
}

TEST(Lut, SameBytesOnEveryLevel) {
    compareLevels("px_lut", {}, {{"expr", AVSValue("x 3 * 7 %")}, {"U", 3}, {"V", 3}});
}

// Luma x-clip: every row r holds r; y-clip: every column c holds c. Together every (x, y) pair
// of bytes meets once in a 256 x 256 frame.
struct PairFrames {
    Image xs{256, 256}, ys{256, 256};
    PairFrames() {
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) {
                xs.at(0, c, r) = static_cast<uint8_t>(r);
                ys.at(0, c, r) = static_cast<uint8_t>(c);
            }
        for (int r = 0; r < 128; ++r)
            for (int c = 0; c < 128; ++c) {
                xs.at(1, c, r) = xs.at(2, c, r) = static_cast<uint8_t>(2 * r);
                ys.at(1, c, r) = ys.at(2, c, r) = static_cast<uint8_t>(2 * c + 1);
            }
    }
};

TEST(Lutxy, TablesSeenInFrames) {
    const std::pair<const char*, std::function<int(int, int)>> cases[] = {
        {"x", [](int x, int) { return x; }},
        {"y", [](int, int y) { return y; }},
        {"x y + 2 /", [](int x, int y) { return (x + y + 1) / 2; }},
        {"x y -", [](int x, int y) { return std::max(x - y, 0); }},
        {"x y - abs", [](int x, int y) { return std::abs(x - y); }},
        {"x y >", [](int x, int y) { return x > y ? 1 : 0; }},
        {"x y > 255 0 ?", [](int x, int y) { return x > y ? 255 : 0; }},
        {"x y *", [](int x, int y) { return std::min(x * y, 255); }},
        {"x y %", [](int x, int y) { return y == 0 ? 0 : x % y; }},
        {"x y / 100 *", [](int x, int y) {
             const double q = static_cast<double>(x) / y * 100;  // 0 / 0 is NaN, x / 0 infinite
             return std::isnan(q) ? 0 : q > 255 ? 255 : static_cast<int>(q + 0.5);
         }},
        {"y 5", [](int, int) { return 5; }},
        // One variable only: the words in front of the last expression are not read.
        {"x 2 *", [](int x, int) { return std::min(2 * x, 255); }},
        {"y 3 *", [](int, int y) { return std::min(3 * y, 255); }},
        {"y x", [](int x, int) { return x; }},
        {"x y", [](int, int y) { return y; }},
    };
    ModuleHost host;
    const PairFrames f;
    const PClip xs = host.clip(f.xs), ys = host.clip(f.ys);
    for (const auto& [expr, expected] : cases) {
        const Image out = host.run("px_lutxy", {xs, ys}, {{"expr", AVSValue(expr)}, {"U", 3}});
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) ASSERT_EQ(out.at(0, c, r), expected(r, c)) << expr << " at " << r << "," << c;
        for (int r = 0; r < 128; ++r)
            for (int c = 0; c < 128; ++c)
                ASSERT_EQ(out.at(1, c, r), expected(2 * r, 2 * c + 1)) << expr << " on U at " << r << "," << c;
        EXPECT_EQ(out.planes[2], f.xs.planes[2]) << expr;  // V is left
    }
}

// The module keeps evaluated tables by their text, so that the graphs of several workers build
// them once: the same text in px_lut and px_lutxy, in either order, gives each its own table.
TEST(Lutxy, TablesKeptByTextServeOnlyFiltersOfTheirSize) {
    struct Case {
        const char* expr;
        int factor;
        bool lutFirst;
    };
    ModuleHost host;
    const PairFrames f;
    const PClip xs = host.clip(f.xs), ys = host.clip(f.ys), values = host.clip(everyValue());
    for (const Case& c : {Case{"x 3 *", 3, true}, Case{"x 5 *", 5, false}}) {
        for (bool lut : {c.lutFirst, !c.lutFirst}) {
            if (lut) {
                const Image out = host.run("px_lut", {values}, {{"expr", AVSValue(c.expr)}});
                for (int x = 0; x < 256; ++x) ASSERT_EQ(out.at(0, x, 0), std::min(x * c.factor, 255)) << c.expr << " " << x;
            } else {
                const Image out = host.run("px_lutxy", {xs, ys}, {{"expr", AVSValue(c.expr)}});
                for (int r = 0; r < 256; ++r)
                    for (int col = 0; col < 256; col += 17)
                        ASSERT_EQ(out.at(0, col, r), std::min(r * c.factor, 255)) << c.expr << " " << r << "," << col;
            }
        }
    }
}

TEST(Lutxy, PlaneExpressionsRectanglesAndRefusals) {
    ModuleHost host;
    const Image a = randomImage(48, 16, 31), b = randomImage(48, 16, 32);
    const PClip ca = host.clip(a), cb = host.clip(b);

    EXPECT_EQ(host.run("px_lutxy", {ca, cb}, {{"U", 3}, {"V", 3}}), a);

    Image out = host.run("px_lutxy", {ca, cb},
                         {{"vExpr", AVSValue("y")}, {"offX", 4}, {"offY", 2}, {"w", 16}, {"h", 8}, {"U", 3}, {"V", 3}});
    EXPECT_EQ(out.planes[0], a.planes[0]);
    EXPECT_EQ(out.planes[1], a.planes[1]);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 5;
            ASSERT_EQ(out.at(2, x, y), inside ? b.at(2, x, y) : a.at(2, x, y)) << x << "," << y;
        }

    EXPECT_EQ(host.errorOf("px_lutxy", {ca, cb}, {{"uExpr", AVSValue("x y")}, {"vExpr", AVSValue("x y +")}}), "");
    EXPECT_EQ(host.errorOf("px_lutxy", {ca, cb}, {{"uExpr", AVSValue("y -")}}),
              "px_lutxy : uExpr \"y -\" runs out of operands, so it has no value");
    EXPECT_EQ(host.errorOf("px_lutxy", {ca, cb}, {{"expr", AVSValue(" ")}}),
              "px_lutxy : expr (for plane Y) \" \" is empty, so it has no value");
    const AVSValue unread = host.call("px_polish", {AVSValue("-x")});
    EXPECT_EQ(host.errorOf("px_lutxy", {ca, cb}, {{"vExpr", unread}}),
              "px_lutxy : vExpr is \"unvalid expression\": px_polish could not read its infix text");
    // A second clip of another size is refused rather than read past its planes.
    EXPECT_NE(host.errorOf("px_lutxy", {ca, host.clip(Image(32, 16))}, {{"expr", AVSValue("y")}}), "");
}

TEST(Lutxy, HundredThousandWordsNeitherCrashNorHang) {
    // 100,000 words in x alone (the y in front is not read); px_lut shows the same for
    // expressions of any shape.
    std::string expr = "y x";
    for (int i = 0; i < 49999; ++i) expr += " 0 +";
    ModuleHost host;
    const Image a = randomImage(32, 8, 41), b = randomImage(32, 8, 42);
    EXPECT_EQ(host.run("px_lutxy", {host.clip(a), host.clip(b)}, {{"expr", AVSValue(expr.c_str())}}), a);
}

TEST(Lutxy, SameBytesOnEveryLevel) {
    // Both variables, and a table of the second clip's sample alone (looked up as 256 entries).
    for (const char* expr : {"x y - abs 3 *", "y 3 * 7 %"})
        compareLevels("px_lutxy", {}, {{"expr", AVSValue(expr)}, {"U", 3}, {"V", 3}});
}

}  // namespace
}  // namespace PellixTest
