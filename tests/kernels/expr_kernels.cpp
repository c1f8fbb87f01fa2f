// px_expr's row kernels, the plain one and the compiled code of every instruction set (on integer
// lanes and on doubles), on random expressions over three clips: the whole driver runs, so the
// pieces that go through windows at the edges and the last piece of each row are compared too.
#include <memory>
#include <random>
#include <vector>

#include "filters/expr/expr_kernels.h"
#include "framework/cpu_levels.h"
#include "fuzz/checks/random_expression.h"
#include "host/core/cpu_features.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

// Every other case keeps to the words that integer lanes evaluate, so that the integer form is
// proven as often as the doubles'. A program of 16-bit samples is made for a depth of its own,
// which the case's samples may exceed (words above the largest sample read as the largest).
ExprProgram programFor(uint32_t seed, bool deep) {
    std::mt19937 rng(seed);
    auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    const int bits = deep ? kDeepDepths[seed / 2 % kDeepDepths.size()] : 8;
    return parseExpr(PellixFuzz::randomExpression(pick, 3, 24, seed % 2 == 0), 3, bits).program;
}

// Compiled code runs only where the processor has its instructions, also in the build that
// emulates AVX-512 for the vector kernels.
CpuFlags runnableFlags() {
    return harnessCpuFlags() & cpuFlagsForHost(runnableHostFlags(PellixHost::detectCpuFlags()));
}

void registerExprFamily(bool deep) {
    auto build = [deep](uint32_t seed) {
        static std::vector<std::shared_ptr<const CompiledExpr>> keep;
        keep.clear();
        KernelList<ExprRowKernel> list;
        addExprKernels(list, programFor(seed, deep), runnableFlags(), true, keep);
        return list;
    };
    auto call = [deep](ExprRowKernel k, const KernelCase& c) {
        const ExprProgram program = programFor(c.seed, deep);
        ExprInputs inputs;
        for (int i = 0; i < 3; ++i) {
            inputs.planes[i] = c.src[i].ptr;
            inputs.pitches[i] = c.src[i].pitch;
        }
        inputs.planeWidth = c.width;
        inputs.planeHeight = c.height;
        runExprPlane(k, program, c.dst.ptr, c.dst.pitch, inputs, 0, 0, c.width, c.height,
                     static_cast<int32_t>(c.seed % 1000));
        return 0;
    };
    KernelFamily family = kernelFamily(deep ? "expr_u16" : "expr", 3, build, call);
    family.cases = 200;
    if (deep) family.depths = kDeepDepths;
    registerKernelFamily(family);
}

const bool registered = [] {
    registerExprFamily(false);
    registerExprFamily(true);
    return true;
}();

}  // namespace
}  // namespace PellixTest
