// px_lut and px_lutxy over a 1920x1080 plane: the table lookups (px_lut's, px_lutxy's of the second
// clip alone and of both clips, "lutxy_table"), of bytes and of 16-bit samples of kDeepBits bits;
// px_lutxy's whole route for "x y + 2 /" at each level ("lutxy": the table or the compiled code,
// whichever the filter takes there); and the building of px_lutxy's tables.
#include <array>
#include <memory>

#include "bench_support.h"
#include "filters/lut/lut.h"
#include "filters/lut/lut_tables.h"
#include "filters/lut/lutxy.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

ParamValue given(const std::string& text) {
    ParamValue v = ParamValue::ofString(text);
    v.given = true;
    return v;
}

ParamValues expressions(const std::string& y, const std::string& u, const std::string& v, int bits) {
    ParamValues p;
    p.values = {{ParamValue::ofString("x"), "expr"}, {given(y), "yExpr"}, {given(u), "uExpr"}, {given(v), "vExpr"}};
    p.bits = bits;
    return p;
}

// The module keeps evaluated tables by their text, so every run gives each expression a leading
// word of its own: a number in front of the last complete expression is never read, the table
// stays the same, and every run evaluates it as a first creation does. The expressions call the C
// library, so that the filter takes tables for them.
void benchTables(benchmark::State& st, const char* y, const char* u, const char* v, int bits) {
    int64_t run = 0;
    for (auto _ : st) {
        const std::string prefix = std::to_string(++run) + " ";
        PlaneLookup lookups[3];
        std::vector<std::shared_ptr<const CompiledExpr>> keep;
        const std::string error = buildPlaneLookups("px_lutxy", expressions(prefix + y, prefix + u, prefix + v, bits),
                                                    true, cpuFlagsForHost(~0L), lookups, keep);
        benchmark::DoNotOptimize(lookups[0].table);
        if (!error.empty()) st.SkipWithError(error.c_str());
    }
}

// px_lutxy's route for the mean at each level, as the filter chooses it for that level's flags.
void registerRoute(const std::string& name, int bits) {
    static BenchPlane a = makePlane(23), b = makePlane(24);
    static BenchPlane16 a16 = makePlane16(25), b16 = makePlane16(26);
    struct Chosen {
        PlaneLookup::Route route;
        const void* kernel;
    };
    static std::vector<Chosen> seen[2];
    for (const BenchLevel& level : benchLevels()) {
        auto lookups = std::make_shared<std::array<PlaneLookup, 3>>();
        auto keep = std::make_shared<std::vector<std::shared_ptr<const CompiledExpr>>>();
        const std::string text = "x y + 2 /";
        if (!buildPlaneLookups("px_lutxy", expressions(text, text, text, bits), true, level.flags, lookups->data(),
                               *keep)
                 .empty())
            continue;
        const PlaneLookup& l = (*lookups)[0];
        const KernelQuery q = makeQuery(level.flags, kWidth, kHeight, a.data(), kWidth);
        const bool deep = bits > 8;
        const void* kernel = l.route == PlaneLookup::Route::Compiled
                                 ? reinterpret_cast<const void*>(l.compiled.select(q))
                             : deep ? reinterpret_cast<const void*>(lutxyKernels<uint16_t>().select(q))
                                    : reinterpret_cast<const void*>(lutxyKernels<uint8_t>().select(q));
        bool measured = false;
        for (const Chosen& c : seen[deep]) measured |= c.route == l.route && c.kernel == kernel;
        if (measured) continue;
        seen[deep].push_back({l.route, kernel});
        const int64_t bytes = deep ? kDeepPlaneBytes : int64_t(kWidth) * kHeight;
        registerThroughput(name + "/" + level.name, [lookups, keep, q, deep, bits] {
            const PlaneLookup& lk = (*lookups)[0];
            BenchPlane& x = deep ? a16 : a;
            BenchPlane& y = deep ? b16 : b;
            const Plane dst{x.data(), x.pitch}, second{y.data(), y.pitch};
            if (lk.route == PlaneLookup::Route::Compiled) runCompiledLookup(lk, q, dst, &second, kWidth, kHeight);
            else if (deep) lutxyKernels<uint16_t>().select(q)(a16.samples(), a16.pitch, b16.samples(), b16.pitch, kWidth,
                                                               kHeight, lk.entries<uint16_t>(), bits);
            else lutxyKernels<uint8_t>().select(q)(a.data(), a.pitch, b.data(), b.pitch, kWidth, kHeight,
                                                   lk.entries<uint8_t>(), bits);
        }, bytes);
    }
}

const bool registered = [] {
    static BenchPlane a = makePlane(21), b = makePlane(22);
    static BenchPlane16 a16 = makePlane16(21), b16 = makePlane16(22);
    // Inverting tables map the planes back and forth, so their contents stay random.
    static uint8_t lutTable[256];
    for (int i = 0; i < 256; ++i) lutTable[i] = static_cast<uint8_t>(255 - i);
    constexpr int kDeepMax = (1 << kDeepBits) - 1;
    static std::vector<uint16_t> lutTable16(kDeepMax + 2);
    for (int i = 0; i <= kDeepMax; ++i) lutTable16[i] = static_cast<uint16_t>(kDeepMax - i);
    lutTable16[kDeepMax + 1] = 0;
    static std::vector<uint8_t> pairTable(65536);
    for (size_t i = 0; i < pairTable.size(); ++i) pairTable[i] = static_cast<uint8_t>((i >> 8) ^ i);
    static std::vector<uint16_t> pairTable16((size_t(1) << (2 * kDeepBits)) + 1);
    for (size_t i = 0; i < pairTable16.size(); ++i) pairTable16[i] = static_cast<uint16_t>(((i >> kDeepBits) ^ i) & kDeepMax);

    registerKernelBenchmarks("lut", lutKernels<uint8_t>(), [](LutKernel<uint8_t> k) {
        k(a.data(), a.pitch, a.width, a.height, lutTable, 8);
    });
    registerKernelBenchmarks("lut/u16", lutKernels<uint16_t>(), [](LutKernel<uint16_t> k) {
        k(a16.samples(), a16.pitch, kWidth, kHeight, lutTable16.data(), kDeepBits);
    }, kDeepPlaneBytes);
    // px_lutxy's route for a table of the second clip's sample alone.
    registerKernelBenchmarks("lut_from_source", lutFromSourceKernels<uint8_t>(), [](LutFromSourceKernel<uint8_t> k) {
        k(a.data(), a.pitch, b.data(), b.pitch, a.width, a.height, lutTable, 8);
    });
    registerKernelBenchmarks("lut_from_source/u16", lutFromSourceKernels<uint16_t>(),
                             [](LutFromSourceKernel<uint16_t> k) {
                                 k(a16.samples(), a16.pitch, b16.samples(), b16.pitch, kWidth, kHeight,
                                   lutTable16.data(), kDeepBits);
                             },
                             kDeepPlaneBytes);
    // The lookup in a table of both samples alone: 65,536 entries, and 2^20 at 10 bits.
    registerKernelBenchmarks("lutxy_table", lutxyKernels<uint8_t>(), [](LutxyKernel<uint8_t> k) {
        k(a.data(), a.pitch, b.data(), b.pitch, a.width, a.height, pairTable.data(), 8);
    });
    registerKernelBenchmarks("lutxy_table/u16", lutxyKernels<uint16_t>(), [](LutxyKernel<uint16_t> k) {
        k(a16.samples(), a16.pitch, b16.samples(), b16.pitch, kWidth, kHeight, pairTable16.data(), kDeepBits);
    }, kDeepPlaneBytes);
    registerRoute("lutxy", 8);
    registerRoute("lutxy/u16", kDeepBits);

    // Three different expressions: 196,608 evaluations; one shared by the planes: 65,536; and at 10
    // bits one of 2^20 evaluations, through the compiled code.
    benchmark::RegisterBenchmark("lutxy_tables/three_expressions", [](benchmark::State& st) {
        benchTables(st, "x y - abs 3 * y 2 / + sin", "x y - abs 3 * x 2 / + cos", "x y + abs 3 * y 2 / - log", 8);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lutxy_tables/one_expression", [](benchmark::State& st) {
        const char* e = "x y - abs 3 * y 2 / + sin";
        benchTables(st, e, e, e, 8);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lutxy_tables/u16", [](benchmark::State& st) {
        const char* e = "x y - abs 3 * y 2 / + 0.7 * sin";
        benchTables(st, e, e, e, kDeepBits);
    })->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
