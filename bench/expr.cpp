// px_expr's evaluation over 1920x1080 planes at each level (the plain kernel, then the compiled
// code of each instruction set, through the driver the filter uses), and the compilation itself.
#include <memory>
#include <vector>

#include "bench_support.h"
#include "filters/expr/expr_kernels.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

// Three clips, the example; and 40 words of arithmetic, comparisons and choices.
constexpr const char* kThreeClips = "x y + z - abs";
constexpr const char* kLong =
    "x y - abs 2 * z + x y + 2 / - abs x z max y min + x 128 > 255 0 ? + 0.5 * y 16 - 219 / 255 * + 3 /";

// Planes of 16-bit samples, every value 0..65535, as pairs of bytes.
BenchPlane widePlane(uint32_t seed) {
    BenchPlane p = makePlane(seed, 0, 2 * kWidth);
    p.width = kWidth;
    return p;
}

// The three clips' planes and the output, at 8 or 16 bits; `bits` above 8 reads 16-bit planes.
void registerExpr(const std::string& name, const char* text, int bits = 8) {
    static BenchPlane narrow[4] = {makePlane(31), makePlane(32), makePlane(33), makePlane(34)};
    static BenchPlane wide[4] = {widePlane(35), widePlane(36), widePlane(37), widePlane(38)};
    static std::vector<std::unique_ptr<ExprProgram>> programs;
    static std::vector<std::shared_ptr<const CompiledExpr>> keep;
    programs.push_back(std::make_unique<ExprProgram>(parseExpr(text, 3, bits).program));
    const ExprProgram* program = programs.back().get();
    static std::vector<std::unique_ptr<KernelList<ExprRowKernel>>> lists;
    lists.push_back(std::make_unique<KernelList<ExprRowKernel>>());
    addExprKernels(*lists.back(), *program, ~0, true, keep);
    BenchPlane* planes = bits > 8 ? wide : narrow;
    const int64_t bytes = int64_t(kWidth) * kHeight * program->bytesPerSample();
    registerKernelBenchmarks(name, *lists.back(), [program, planes](ExprRowKernel k) {
        ExprInputs inputs;
        for (int c = 0; c < 3; ++c) {
            inputs.planes[c] = planes[c].data();
            inputs.pitches[c] = planes[c].pitch;
        }
        inputs.planeWidth = kWidth;
        inputs.planeHeight = kHeight;
        runExprPlane(k, *program, planes[3].data(), planes[3].pitch, inputs, 0, 0, kWidth, kHeight, 0);
    }, bytes);
}

// The time from a program to code that can run, past the module's cache.
void registerCompile(const std::string& name, const char* text) {
    if (!exprCompilerBuilt()) return;
    for (ExprIsa isa : kExprIsas) {
        const ExprProgram program = parseExpr(text, 3, 8).program;
        benchmark::RegisterBenchmark((name + "/" + exprIsaName(isa)).c_str(), [program, isa](benchmark::State& st) {
            for (auto _ : st) benchmark::DoNotOptimize(compileExpr(program, isa));
        })->Unit(benchmark::kMicrosecond);
    }
}

const bool registered = [] {
    registerExpr("expr/three_clips", kThreeClips);
    registerExpr("expr/three_clips/u16", kThreeClips, 16);
    registerExpr("expr/long", kLong);
    registerCompile("expr_compile/three_clips", kThreeClips);
    registerCompile("expr_compile/long", kLong);
    return true;
}();

}  // namespace
