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

void registerExpr(const std::string& name, const char* text) {
    static BenchPlane planes[3] = {makePlane(31), makePlane(32), makePlane(33)};
    static BenchPlane out = makePlane(34);
    static std::vector<std::unique_ptr<ExprProgram>> programs;
    static std::vector<std::shared_ptr<const CompiledExpr>> keep;
    programs.push_back(std::make_unique<ExprProgram>(parseExpr(text, 3, 8).program));
    const ExprProgram* program = programs.back().get();
    static std::vector<std::unique_ptr<KernelList<ExprRowKernel>>> lists;
    lists.push_back(std::make_unique<KernelList<ExprRowKernel>>());
    addExprKernels(*lists.back(), *program, ~0, true, keep);
    registerKernelBenchmarks(name, *lists.back(), [program](ExprRowKernel k) {
        ExprInputs inputs;
        for (int c = 0; c < 3; ++c) {
            inputs.planes[c] = planes[c].data();
            inputs.pitches[c] = planes[c].pitch;
        }
        inputs.planeWidth = kWidth;
        inputs.planeHeight = kHeight;
        runExprPlane(k, *program, out.data(), out.pitch, inputs, 0, 0, kWidth, kHeight, 0);
    });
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
    registerExpr("expr/long", kLong);
    registerCompile("expr_compile/three_clips", kThreeClips);
    registerCompile("expr_compile/long", kLong);
    return true;
}();

}  // namespace
