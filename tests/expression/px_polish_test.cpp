// px_polish through the loaded module, and its output fed back into px_lut.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "polish_cases.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

using PolishCases::kUnvalid;

// Runs px_polish through a freshly loaded module and checks the postfix text it returns, from its
// registration entry to refused input, the lifetime of returned strings and deep nesting. Each
// test builds its own ModuleHost, so no state passes between them. The round trip closes the loop:
// polish() turns an infix into an expression, px_lut applies that to a ramp of all 256 byte
// values, and the output is compared with a C++ lambda that passes through tableByte, with truth
// supplying the value of a comparison.
std::string polish(ModuleHost& host, const std::string& infix) {
    return host.stringOf("px_polish", {AVSValue(infix.c_str())});
}

TEST(PxPolish, IsTheLastRegisteredFunction) {
    ModuleHost host;
    // This has to stop the test on an empty list, because back() on an empty container is
    // undefined.
    ASSERT_FALSE(host.env.functions().empty());
    EXPECT_EQ(host.env.functions().back().name, "px_polish");
    EXPECT_EQ(host.env.functions().back().params, "[infix]s");
}

TEST(PxPolish, ConvertsThroughTheModule) {
    ModuleHost host;
    for (const auto& c : PolishCases::kConverted) EXPECT_EQ(polish(host, c.infix), c.polish) << c.infix;
    for (const char* c : PolishCases::kRefused) EXPECT_EQ(polish(host, c), kUnvalid) << '"' << c << '"';
    EXPECT_EQ(polish(host, "-"), kUnvalid);
    EXPECT_EQ(polish(host, "1e999"), kUnvalid);
    // With the optional argument left out, the result is the same as for a plain x.
    EXPECT_EQ(host.stringOf("px_polish", {}), "x ");
}

TEST(PxPolish, ResultsStayValidAfterLaterCalls) {
    ModuleHost host;
    // The AVSValue is kept as returned, without copying its text into a std::string. A result
    // buffer shared between calls would be overwritten by the hundred different conversions that
    // follow, and the last check would see it.
    const AVSValue first = host.call("px_polish", {AVSValue("x*2")});
    for (int i = 0; i < 100; ++i) polish(host, "x+" + std::to_string(i));
    EXPECT_STREQ(first.AsString(), "x 2 * ");
}

TEST(PxPolish, HugeNestingIsRefusedAndLongSumsConvert) {
    ModuleHost host;
    EXPECT_EQ(polish(host, std::string(100000, '(') + "x" + std::string(100000, ')')), kUnvalid);
    EXPECT_EQ(polish(host, std::string(100000, '(')), kUnvalid);
    // Two hundred levels must still convert, which keeps the nesting limit from being set too low;
    // the brackets leave no trace in the output.
    EXPECT_EQ(polish(host, std::string(200, '(') + "x" + std::string(200, ')')), "x ");
}

// The byte a table holds for a value: clamped, halves rounded up, NaN as 0.
int tableByte(double v) {
    // NaN fails both comparisons and falls through to the isnan test, which must come before the
    // cast because converting NaN to int is undefined. The range checks also keep the cast in
    // range. For example, 127.5 becomes 128 and 254.4 becomes 254.
    if (v < 0) return 0;
    if (v > 255) return 255;
    if (std::isnan(v)) return 0;
    return static_cast<int>(v + 0.5);
}

// A false comparison counts as -1, not 0, and this shows in sums: (x==100)*200+(x!=100)*50 is 200
// - 50 = 150 at x = 100, and -200 + 50 = -150 elsewhere, which is stored as 0.
double truth(bool b) { return b ? 1 : -1; }

TEST(PxPolish, RoundTripThroughLut) {
    ModuleHost host;
    const double pi = 3.1415927;
    // Each lambda spells out the grouping the conversion must give. Powers group to the left, so
    // 2^3^2 is (2^3)^2 = 64 and not 2^9 = 512. In 10%7*3 the product comes first, giving 10 % 21 =
    // 10.
    const std::pair<std::string, std::function<double(double)>> cases[] = {
        {"x*2", [](double x) { return x * 2; }},
        {"255-x", [](double x) { return 255 - x; }},
        {"x^2/255", [](double x) { return x * x / 255; }},
        {"2^3^2+x", [](double x) { return 64 + x; }},
        {"x>128?255:0", [](double x) { return x > 128 ? 255 : 0; }},
        // The conditional chains to the left: (x<64 ? 0 : x<192) ? 128 : 255.
        {"x<64?0:x<192?128:255", [](double x) { return (x < 64 ? 0 : truth(x < 192)) > 0 ? 128 : 255; }},
        {"(x<64?0:128)+(x>=192?127:0)", [](double x) { return (x < 64 ? 0 : 128) + (x >= 192 ? 127 : 0); }},
        {"128+127*sin(x*pi/64)", [pi](double x) { return 128 + 127 * std::sin(x * pi / 64); }},
        {"abs(x-100)*2", [](double x) { return std::fabs(x - 100) * 2; }},
        // "%" binds looser than "*": x % (7 * 30).
        {"x%7*30", [](double x) { return static_cast<int>(x + 0.5) % 210; }},
        {"(x%7)*30", [](double x) { return static_cast<int>(x + 0.5) % 7 * 30.0; }},
        {"x+10%7*3", [](double x) { return x + 10 % 21; }},
        {"(x>50&x<200)*100+100", [](double x) { return truth(x > 50 && x < 200) * 100 + 100; }},
        {"(x<50|x>200)*100+100", [](double x) { return truth(x < 50 || x > 200) * 100 + 100; }},
        {"(x>50!&x>200)*100+100", [](double x) { return truth(x > 50 && !(x > 200)) * 100 + 100; }},
        {"(x>50\xB0x>200)*100+100", [](double x) { return truth((x > 50) != (x > 200)) * 100 + 100; }},
        {"(x==100)*200+(x!=100)*50", [](double x) { return truth(x == 100) * 200 + truth(x != 100) * 50; }},
        {"exp(x/50)+log(x+1)*10", [](double x) { return std::exp(x / 50) + std::log(x + 1) * 10; }},
        {"atan(x/10)*100+acos(x/255)*20+asin(x/255)*20", [](double x) {
             // x/255 stays within 0 to 1 over the whole ramp, so acos and asin never give NaN
             // here.
             return std::atan(x / 10) * 100 + std::acos(x / 255) * 20 + std::asin(x / 255) * 20;
         }},
        {"cos(x/40)*100+tan(x/300)*50+128", [](double x) {
             // x/300 stays at or below 0.85, short of the pole of tan at pi/2.
             return std::cos(x / 40) * 100 + std::tan(x / 300) * 50 + 128;
         }},
        {"x*-0.5+200", [](double x) { return x * -0.5 + 200; }},
        {"y+x", [](double x) { return x; }},  // y is no word of px_lut: it reads as 0
    };
    // Column x holds the value x, so one row exercises the complete table. The second row is there
    // because the default 4:2:0 format needs an even height.
    Image in(256, 2);
    for (int x = 0; x < 256; ++x) in.at(0, x, 0) = in.at(0, x, 1) = static_cast<uint8_t>(x);
    const PClip clip = host.clip(in);
    for (const auto& [infix, direct] : cases) {
        const std::string expr = polish(host, infix);
        ASSERT_NE(expr, kUnvalid) << infix;
        const Image out = host.run("px_lut", {clip}, {{"expr", AVSValue(expr.c_str())}});
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(out.at(0, x, 0), tableByte(direct(x))) << infix << " -> " << expr << " at x = " << x;
    }
}

}  // namespace
}  // namespace PellixTest
