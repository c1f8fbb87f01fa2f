// px_expr through the loaded module: the values of its words over one to 26 clips, the refusals
// that name the word and its place, plane modes and rectangles, every processor level, and the
// pages its code runs from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// What a sample's expression sees, for the expected values.
struct At {
    const Image* clips[3];
    int plane, x, y, frame;
    int width() const { return clips[0]->planeWidth(plane); }
    int height() const { return clips[0]->planeHeight(plane); }
    // Clip c's sample at offset (dx, dy), edges repeated.
    double s(int c, int dx = 0, int dy = 0) const {
        return clips[c]->sample(plane, std::clamp(x + dx, 0, width() - 1), std::clamp(y + dy, 0, height() - 1));
    }
};

int rounded(double v, int max) {
    if (!(v >= 0)) return 0;
    return v > max ? max : static_cast<int>(v + 0.5);
}

TEST(Expr, ValuesOfItsWords) {
    const std::pair<const char*, std::function<double(const At&)>> cases[] = {
        {"x", [](const At& a) { return a.s(0); }},
        {"x y + z - abs", [](const At& a) { return std::fabs(a.s(0) + a.s(1) - a.s(2)); }},
        {"x y + 2 /", [](const At& a) { return (a.s(0) + a.s(1)) / 2; }},
        {"x sqrt 16 *", [](const At& a) { return std::sqrt(a.s(0)) * 16; }},
        {"x y min", [](const At& a) { return std::min(a.s(0), a.s(1)); }},
        {"x y max z min", [](const At& a) { return std::min(std::max(a.s(0), a.s(1)), a.s(2)); }},
        {"x 16 235 clamp", [](const At& a) { return std::clamp(a.s(0), 16.0, 235.0); }},
        {"x 2 / round", [](const At& a) { return std::round(a.s(0) / 2); }},
        {"x 3 / floor 3 *", [](const At& a) { return std::floor(a.s(0) / 3) * 3; }},
        {"x 100 - 7 / trunc 100 +", [](const At& a) { return std::trunc((a.s(0) - 100) / 7) + 100; }},
        {"x dup *\n64 /", [](const At& a) { return a.s(0) * a.s(0) / 64; }},
        {"x y swap -", [](const At& a) { return a.s(1) - a.s(0); }},
        {"x 128 > y z ?", [](const At& a) { return a.s(0) > 128 ? a.s(1) : a.s(2); }},
        // Relative reads, the edges repeated.
        {"x[-1,0]", [](const At& a) { return a.s(0, -1, 0); }},
        {"x[1,1] y[0,-2] +\t2 /", [](const At& a) { return (a.s(0, 1, 1) + a.s(1, 0, -2)) / 2; }},
        {"x x[-16,0] - abs", [](const At& a) { return std::fabs(a.s(0) - a.s(0, -16, 0)); }},
        {"z[16,16]", [](const At& a) { return a.s(2, 16, 16); }},
        // The sample's place, the plane's size, the frame, the range.
        {"X", [](const At& a) { return a.x; }},
        {"Y 10 *", [](const At& a) { return a.y * 10.0; }},
        {"width 3 * height +", [](const At& a) { return a.width() * 3.0 + a.height(); }},
        {"N 40 * x +", [](const At& a) { return a.frame * 40.0 + a.s(0); }},
        {"maxvalue x -", [](const At& a) { return 255 - a.s(0); }},
        // The words of the lookup tables keep their meaning, -1 for false included.
        {"x y > 200 * 100 +", [](const At& a) { return a.s(0) > a.s(1) ? 300 : -100; }},
        {"x 50 / sin 100 * 128 +", [](const At& a) { return std::sin(a.s(0) / 50) * 100 + 128; }},
        {"x 1.5 ^ y 7 % +", [](const At& a) {
             return std::pow(a.s(0), 1.5) + static_cast<int>(a.s(1) + 0.5) % 7;
         }},
        {"pi x *", [](const At& a) { return 3.1415927 * a.s(0); }},
    };
    ModuleHost host;
    std::vector<Image> frames[3];
    for (int c = 0; c < 3; ++c)
        for (int n = 0; n < 3; ++n) frames[c].push_back(randomImage(38, 22, 100 + 10 * c + n, 0, ColorFormat::YV16));
    const PClip x = host.clip(frames[0]), y = host.clip(frames[1]), z = host.clip(frames[2]);
    for (const auto& [expr, expected] : cases) {
        for (int n = 0; n < 3; ++n) {
            const Image out = host.run("px_expr", {x, y, z, AVSValue(expr)}, {}, n);
            for (int p = 0; p < 3; ++p)
                for (int r = 0; r < out.planeHeight(p); ++r)
                    for (int c = 0; c < out.planeWidth(p); ++c) {
                        const At at{{&frames[0][n], &frames[1][n], &frames[2][n]}, p, c, r, n};
                        ASSERT_EQ(out.sample(p, c, r), rounded(expected(at), 255))
                            << expr << ", frame " << n << ", plane " << p << " at " << c << "," << r;
                    }
        }
    }
}

TEST(Expr, OneClipAndTwentySix) {
    ModuleHost host;
    const Image in = randomImage(16, 8, 5);
    EXPECT_EQ(host.run("px_expr", {host.clip(in), AVSValue("x")}), in);

    std::vector<AVSValue> args;
    for (int c = 0; c < 26; ++c) args.emplace_back(host.clip(Image(16, 8, c, c, c)));
    args.emplace_back("a w + z -");  // the fourth, the 26th, the third: 3 + 25 - 2
    const Image out = host.run("px_expr", args);
    EXPECT_EQ(out, Image(16, 8, 26, 26, 26));

    args.back() = AVSValue(host.clip(Image(16, 8)));
    args.emplace_back("x");
    EXPECT_EQ(host.errorOf("px_expr", args), "px_expr : 27 clips given; it takes at most 26 (x, y, z, then a to w)");
}

TEST(Expr, RefusesWithTheWordAndItsPlace) {
    struct Case {
        int clips;
        std::vector<NamedArg> args;
        std::string message;
    };
    const Case cases[] = {
        {2, {{"expr", AVSValue("x y +\n2 **")}},
         "px_expr : expr (for plane Y) \"x y +\n2 **\": word 5 \"**\" (at character 9) is not a word of px_expr"},
        {1, {{"expr", AVSValue("x 12ab +")}},
         "px_expr : expr (for plane Y) \"x 12ab +\": word 2 \"12ab\" (at character 3) is not a word of px_expr"},
        {1, {{"expr", AVSValue("x y +")}},
         "px_expr : expr (for plane Y) \"x y +\": word 2 \"y\" (at character 3) reads clip y, but px_expr was "
         "given 1 clip"},
        {2, {{"yExpr", AVSValue("x z")}},
         "px_expr : yExpr \"x z\": word 2 \"z\" (at character 3) reads clip z, but px_expr was given 2 clips"},
        {1, {{"expr", AVSValue("x +")}},
         "px_expr : expr (for plane Y) \"x +\": word 2 \"+\" (at character 3) needs 2 values but the stack holds 1"},
        {1, {{"uExpr", AVSValue("x 1 2")}},
         "px_expr : uExpr \"x 1 2\": leaves 3 values on the stack; an expression must leave exactly one"},
        {1, {{"vExpr", AVSValue(" \t\n")}}, "px_expr : vExpr \" \t\n\": is empty"},
        {1, {{"expr", AVSValue("x[17,0]")}},
         "px_expr : expr (for plane Y) \"x[17,0]\": word 1 \"x[17,0]\" (at character 1) reads too far: offsets go "
         "from -16 to 16"},
        {1, {{"expr", AVSValue("x[1]")}},
         "px_expr : expr (for plane Y) \"x[1]\": word 1 \"x[1]\" (at character 1) is not a relative read: those "
         "are written x[column,row], as in x[-1,0]"},
        // The lookup tables' tolerance is theirs alone: sqrt is a word here, "sqrt2" is not.
        {1, {{"expr", AVSValue("x sqrt2")}},
         "px_expr : expr (for plane Y) \"x sqrt2\": word 2 \"sqrt2\" (at character 3) is not a word of px_expr"},
        {1, {{"expr", AVSValue("x")}, {"U", 4}},
         "px_expr : U asks for a copy from clip y, which this call does not give"},
        // A plane that is not computed is not read.
        {1, {{"uExpr", AVSValue("nonsense")}, {"U", 2}}, ""},
    };
    ModuleHost host;
    const PClip clip = host.clip(Image(16, 4));
    for (const Case& c : cases) {
        std::vector<AVSValue> args(c.clips, AVSValue(clip));
        EXPECT_EQ(host.errorOf("px_expr", args, c.args), c.message);
    }

    std::string deep;
    for (int i = 0; i < 1025; ++i) deep += "x ";
    EXPECT_EQ(host.errorOf("px_expr", {clip, AVSValue(deep.c_str())}).substr(0, 20), "px_expr : expr (for ");
    EXPECT_NE(host.errorOf("px_expr", {clip, AVSValue(deep.c_str())})
                  .find("word 1025 \"x\" (at character 2049) makes the stack deeper than 1024 values"),
              std::string::npos);
    std::string huge;
    for (int i = 0; i < 70000; ++i) huge += "1 ";
    EXPECT_NE(host.errorOf("px_expr", {clip, AVSValue(huge.c_str())}).find("has more than 65536 words"),
              std::string::npos);

    EXPECT_EQ(host.errorOf("px_expr", {clip, host.clip(Image(16, 4, 0, 128, 128, ColorFormat::YV24)), AVSValue("x")}),
              "px_expr : clip y is 16x4 YV24 (4:4:4) but clip x is 16x4 YV12 (4:2:0)");
    EXPECT_EQ(host.errorOf("px_expr", {clip, clip, host.clip(Image(8, 4)), AVSValue("x")}),
              "px_expr : clip z is 8x4 YV12 (4:2:0) but clip x is 16x4 YV12 (4:2:0)");
}

TEST(Expr, PlaneModesAndTheRectangle) {
    ModuleHost host;
    const Image a = randomImage(32, 16, 1), b = randomImage(32, 16, 2);
    const PClip x = host.clip(a), y = host.clip(b);

    // Every plane is computed by default; 2 and 4 copy the first and the second clip, 1 leaves
    // the new frame's grey.
    Image out = host.run("px_expr", {x, y, AVSValue("y")});
    EXPECT_EQ(out, b);
    out = host.run("px_expr", {x, y, AVSValue("y")}, {{"Y", 2}, {"U", 4}, {"V", 1}});
    EXPECT_EQ(out.planes[0], a.planes[0]);
    EXPECT_EQ(out.planes[1], b.planes[1]);
    EXPECT_EQ(out.planes[2], std::vector<uint8_t>(b.planes[2].size(), 128));

    // The rectangle limits what is written, not what is read: x[-1,0] at its left edge reads the
    // column before it, and X counts from the plane's corner.
    out = host.run("px_expr", {x, AVSValue("x[-1,0] X +")}, {{"offX", 6}, {"offY", 2}, {"w", 10}, {"h", 5}});
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 32; ++c) {
            const bool inside = c >= 6 && c < 16 && r >= 2 && r < 7;
            ASSERT_EQ(out.at(0, c, r), inside ? std::min(a.at(0, c - 1, r) + c, 255) : 0) << c << "," << r;
        }
}

TEST(Expr, SameBytesOnEveryLevel) {
    CompareOptions three;
    three.clips = 3;
    three.sizes = {{8, 2}, {20, 4}, {36, 6}, {72, 10}, {130, 8}};
    // Plain arithmetic, relative reads across the edges, the place and frame, the rounding
    // words, words computed per lane, and a stack deeper than the registers.
    compareLevels("px_expr", {AVSValue("x[-3,1] y[2,-1] max z[16,-16] min X Y * N + 0.5 * 3 clamp")}, {}, three);
    // The random expressions of the kernel harness cover the words; these run through the filter.
    three.sizes = {{20, 4}, {130, 8}};
    three.extraPitches = {0};
    compareLevels("px_expr", {AVSValue("x 7 / round y 5 / floor z 30 / sin + + x 1.01 ^ 9 % -")}, {}, three);
    compareLevels("px_expr", {AVSValue("x y z x y z x y z x y z x y z + + + + + + + + + + + + + + 15 /")}, {}, three);
}

// The mappings of this process that are both writable and executable.
std::vector<std::string> writableExecutableMappings() {
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        if (permissions.size() >= 3 && permissions[1] == 'w' && permissions[2] == 'x') found.push_back(line);
    }
    return found;
}

TEST(Expr, NoMappingIsWritableAndExecutable) {
    ModuleHost host;
    const PClip x = host.clip(randomImage(64, 8, 3));
    // Code for this expression is made now, while the filter is created, and runs for the frame.
    const PClip out = host.call("px_expr", {x, x, AVSValue("x y 0.25 * + 17 - abs N +")}).AsClip();
    out->GetFrame(0, &host.env);
    EXPECT_EQ(writableExecutableMappings(), std::vector<std::string>{});
}

}  // namespace
}  // namespace PellixTest
