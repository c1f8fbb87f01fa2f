// px_lut and px_lutxy: the table lookups over a 1920x1080 plane (px_lutxy's for tables of both
// variables and of the second alone), and the building of the px_lutxy tables from a ten-word
// expression.
#include "bench_support.h"
#include "filters/lut/lut.h"
#include "filters/lut/lut_tables.h"
#include "filters/lut/lutxy.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

ParamValue given(const char* text) {
    ParamValue v = ParamValue::ofString(text);
    v.given = true;
    return v;
}

ParamValues expressions(const char* y, const char* u, const char* v) {
    ParamValues p;
    p.values = {{ParamValue::ofString("x"), "expr"}, {given(y), "yExpr"}, {given(u), "uExpr"}, {given(v), "vExpr"}};
    return p;
}

// The module keeps evaluated tables by their text, so every run gives each expression a leading
// word of its own: a number in front of the last complete expression is never read, the table
// stays the same, and every run evaluates it as a first creation does.
void benchTables(benchmark::State& st, const char* y, const char* u, const char* v) {
    static std::vector<uint8_t> storage(3 * LutxyFilter::kTableSize);
    uint8_t* const tables[3] = {&storage[0], &storage[LutxyFilter::kTableSize], &storage[2 * LutxyFilter::kTableSize]};
    int64_t run = 0;
    for (auto _ : st) {
        const std::string prefix = std::to_string(++run) + " ";
        const std::string texts[3] = {prefix + y, prefix + u, prefix + v};
        const ParamValues params = expressions(texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
        const std::string error = buildPlaneTables("px_lutxy", params, true, tables);
        benchmark::DoNotOptimize(storage.data());
        if (!error.empty()) st.SkipWithError(error.c_str());
    }
}

const bool registered = [] {
    static BenchPlane a = makePlane(21), b = makePlane(22);
    static uint8_t lutTable[256];
    static std::vector<uint8_t> lutxyTable(LutxyFilter::kTableSize);
    for (int i = 0; i < 256; ++i) lutTable[i] = static_cast<uint8_t>(255 - i);
    for (size_t i = 0; i < lutxyTable.size(); ++i) lutxyTable[i] = static_cast<uint8_t>((i >> 8) ^ i);

    const auto lut = lutKernels<uint8_t>();
    const auto lutxy = lutxyKernels<uint8_t>();
    // The inverting table maps the plane back and forth, so its contents stay random.
    registerKernelBenchmarks("lut", lut, [](LutKernel<uint8_t> k) {
        k(a.data(), a.pitch, a.width, a.height, lutTable);
    });
    // px_lutxy's route for a table of the second clip's sample alone.
    registerKernelBenchmarks("lut_from_source", lutFromSourceKernels<uint8_t>(), [](LutFromSourceKernel<uint8_t> k) {
        k(a.data(), a.pitch, b.data(), b.pitch, a.width, a.height, lutTable);
    });
    registerKernelBenchmarks("lutxy", lutxy, [](LutxyKernel<uint8_t> k) {
        k(a.data(), a.pitch, b.data(), b.pitch, a.width, a.height, lutxyTable.data());
    });

    // Three different ten-word expressions: 196,608 evaluations; one shared by the planes: 65,536.
    benchmark::RegisterBenchmark("lutxy_tables/three_expressions", [](benchmark::State& st) {
        benchTables(st, "x y - abs 3 * y 2 / +", "x y - abs 3 * x 2 / +", "x y + abs 3 * y 2 / -");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lutxy_tables/one_expression", [](benchmark::State& st) {
        const char* e = "x y - abs 3 * y 2 / +";
        benchTables(st, e, e, e);
    })->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
