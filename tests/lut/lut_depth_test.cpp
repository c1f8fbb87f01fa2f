// px_lut, px_lutxy and px_expr at 9 to 16 bits through the loaded module: the values of their
// expressions, whichever way a plane is looked up (a table of one or two samples, compiled code on
// integers or doubles), words above the largest sample, and every level against plain (at "none"
// the tables serve, above it mostly the compiled code, so the two are held to each other).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "expression/polish.h"
#include "filters/lut/lut_tables.h"
#include "host/core/cpu_features.h"
#include "support/compare_levels.h"

namespace PellixTest {
namespace {

constexpr int kDepths[] = {9, 10, 12, 16};

using Rule = std::function<double(double x, double y)>;

// Every sample of every plane of out against the rule of the inputs' samples, each held at the
// largest sample first.
void expectValues(const Image& out, const Image& a, const Image* b, const Rule& rule, const std::string& what) {
    const int max = out.maxValue();
    for (int p = 0; p < out.planeCount(); ++p)
        for (int y = 0; y < out.planeHeight(p); ++y)
            for (int x = 0; x < out.planeWidth(p); ++x) {
                const int s = std::min(a.sample(p, x, y), max), t = b ? std::min(b->sample(p, x, y), max) : 0;
                ASSERT_EQ(out.sample(p, x, y), Pellix::sampleOf(rule(s, t), max))
                    << what << ", plane " << p << " at " << x << "," << y << " of " << s << ", " << t;
            }
}

const std::vector<NamedArg> kAllPlanes = {{"U", 3}, {"V", 3}};

std::vector<NamedArg> withExpr(const char* e) {
    std::vector<NamedArg> args = kAllPlanes;
    args.push_back({"expr", AVSValue(e)});
    return args;
}

TEST(LutDepth, ExpressionsGiveTheirValuesAtEveryDepth) {
    // Integer lanes, tables (the C library's words), doubles, one clip's sample alone.
    const std::pair<const char*, Rule> lut[] = {
        {"x 2 * 100 -", [](double x, double) { return x * 2 - 100; }},
        {"x 3 / 0.7 * sin 1000 * 1000 +", [](double x, double) { return std::sin(x / 3 * 0.7) * 1000 + 1000; }},
        {"x 0.3 *", [](double x, double) { return x * 0.3; }},
    };
    const std::pair<const char*, Rule> lutxy[] = {
        {"x y + 2 /", [](double x, double y) { return (x + y) / 2; }},
        {"x y - abs 0.3 *", [](double x, double y) { return std::fabs(x - y) * 0.3; }},
        {"x y * 1000 / sin 500 * 500 +", [](double x, double y) { return std::sin(x * y / 1000) * 500 + 500; }},
        {"x 0.3 * 7 -", [](double x, double) { return x * 0.3 - 7; }},
        {"y 3 / 5 +", [](double, double y) { return y / 3 + 5; }},
    };
    ModuleHost host;
    for (int bits : kDepths) {
        const ColorFormat format = withBits(ColorFormat::YV24, bits);
        const Image a = randomImage(67, 5, bits, 0, format), b = randomImage(67, 5, bits + 100, 0, format);
        const PClip ca = host.clip(a), cb = host.clip(b);
        const std::string at = " at " + std::to_string(bits) + " bits";
        for (const auto& [e, rule] : lut)
            expectValues(host.run("px_lut", {ca}, withExpr(e)), a, nullptr, rule, std::string("px_lut ") + e + at);
        for (const auto& [e, rule] : lutxy)
            expectValues(host.run("px_lutxy", {ca, cb}, withExpr(e)), a, &b, rule, std::string("px_lutxy ") + e + at);
    }
}

TEST(LutDepth, WordsAboveTheLargestSampleReadAsTheLargest) {
    const ColorFormat format = withBits(ColorFormat::Y8, 10);
    Image a = randomImage(40, 3, 5, 0, format), b = randomImage(40, 3, 6, 0, format);
    const int words[] = {1023, 1024, 1500, 4095, 65535};
    for (int i = 0; i < 40; ++i) {
        a.setSample(0, i, 0, words[i % 5]);
        b.setSample(0, (i * 7) % 40, 1, words[(i + 2) % 5]);
    }
    ModuleHost host;
    const PClip ca = host.clip(a), cb = host.clip(b);
    // Each expression reaches another way of looking a plane up.
    const std::tuple<const char*, const char*, Rule> cases[] = {
        {"px_lut", "x 2 /", [](double x, double) { return x / 2; }},
        {"px_lut", "x 100 / sin 500 * 500 +", [](double x, double) { return std::sin(x / 100) * 500 + 500; }},
        {"px_lutxy", "x y - abs", [](double x, double y) { return std::fabs(x - y); }},
        {"px_lutxy", "x y * 5000 / cos 500 * 500 +",
         [](double x, double y) { return std::cos(x * y / 5000) * 500 + 500; }},
        {"px_lutxy", "y 0.7 *", [](double, double y) { return y * 0.7; }},
        {"px_expr", "x 0.7 * y -", [](double x, double y) { return x * 0.7 - y; }},
    };
    // The plain kernels and tables, then the best the processor has.
    for (const ProcessorLevel& level : {processorLevels().front(), processorLevels().back()}) {
        host.env.setCpuFlags(level.flags);
        for (const auto& [function, e, rule] : cases) {
            const bool two = std::string(function) != "px_lut";
            std::vector<AVSValue> clips = {ca};
            if (two) clips.push_back(cb);
            std::vector<NamedArg> args = withExpr(e);
            if (std::string(function) == "px_expr") args = {{"expr", AVSValue(e)}};
            expectValues(host.run(function, clips, args), a, two ? &b : nullptr, rule,
                         std::string(function) + " " + e + " at level " + level.name);
        }
    }
}

// The way each plane is looked up, as the filter decides it when created.
TEST(LutDepth, EachPlaneTakesTheFastestWay) {
    using Route = Pellix::PlaneLookup::Route;
    const Pellix::CpuFlags native =
        Pellix::cpuFlagsForHost(Pellix::runnableHostFlags(PellixHost::detectCpuFlags()));
    const bool compiled = Pellix::exprCompilerBuilt();
    struct Case {
        const char* text;
        int bits;
        Pellix::CpuFlags flags;
        Route route;
    };
    const Case cases[] = {
        // Integer lanes beat any table.
        {"x y + 2 /", 8, native, compiled ? Route::Compiled : Route::Table},
        {"x y + 2 /", 10, native, compiled ? Route::Compiled : Route::Table},
        // Without compiled code a table serves up to 10 bits, the plain row kernel above.
        {"x y + 2 /", 8, 0, Route::Table},
        {"x y + 2 /", 12, 0, Route::Compiled},
        // A word computed per lane takes a table where there is one.
        {"x y * sin", 8, native, Route::Table},
        {"x y * sin", 16, native, Route::Compiled},
        {"x 50 / sin", 8, native, Route::FirstOnly},
        {"y 50 / sin", 16, native, Route::SecondOnly},
        // Many words on doubles cost more than a table.
        {"x y - abs 0.3 * x 0.7 * + 1.1 - y 0.9 * + x 0.6 * - y 0.2 * + 3 -", 8, native, Route::Table},
    };
    for (const Case& c : cases) {
        Pellix::ParamValues params;
        Pellix::ParamValue expr = Pellix::ParamValue::ofString(c.text);
        expr.given = true;
        params.values = {{expr, "expr"}};
        params.bits = c.bits;
        Pellix::PlaneLookup lookups[3];
        std::vector<std::shared_ptr<const Pellix::CompiledExpr>> keep;
        ASSERT_EQ(Pellix::buildPlaneLookups("px_lutxy", params, true, c.flags, lookups, keep), "") << c.text;
        EXPECT_EQ(static_cast<int>(lookups[0].route), static_cast<int>(c.route)) << c.text << " at " << c.bits << " bits";
    }
}

TEST(LutDepth, SameBytesOnEveryLevel) {
    CompareOptions options;
    options.depths = kProvenDepths;
    options.sizes = {{20, 4}, {130, 8}};
    options.extraPitches = {0};
    // Integer lanes, a table of one sample, doubles or a table of both.
    compareLevels("px_lut", {}, withExpr("x 3 * 7 /"), options);
    compareLevels("px_lutxy", {}, withExpr("x y + 2 /"), options);
    compareLevels("px_lutxy", {}, withExpr("x y - abs 0.3 * y 5 / +"), options);
    options.clips = 3;
    compareLevels("px_expr", {AVSValue("x y + z - abs x[-1,1] 0.5 * +")}, {}, options);
}

}  // namespace
}  // namespace PellixTest
