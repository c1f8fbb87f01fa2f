// px_merge and each px_logic mode per processor level on 1920x1080 planes. merge/1916x1080 is
// there for the 4-samples-per-step variant, which only widths that are not multiples of 8 get.
#include <cstdlib>

#include "bench_support.h"
#include "filters/point/logic.h"
#include "filters/point/merge.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

const bool registered = [] {
    static BenchPlane dst = makePlane(21), src = makePlane(22), mask = makePlane(23);
    static KernelList merge;
    addMergeKernels(merge);
    registerKernelBenchmarks("merge", merge, [](AnyKernel k) {
        kernelAs<MergeKernel>(k)(dst.data(), dst.pitch, src.data(), src.pitch, mask.data(), mask.pitch, dst.width,
                                 dst.height);
    });
    constexpr int narrow = kWidth - 4;
    registerKernelBenchmarks(
        "merge/1916x1080", merge,
        [](AnyKernel k) {
            kernelAs<MergeKernel>(k)(dst.data(), dst.pitch, src.data(), src.pitch, mask.data(), mask.pitch,
                                     narrow, dst.height);
        },
        int64_t(narrow) * kHeight, narrow, kHeight);

    static KernelList logic[6];
    const char* const modes[] = {"and", "or", "xor", "andn", "min", "max"};
    for (int i = 0; i < 6; ++i) {
        if (!addLogicKernels(logic[i], modes[i])) std::abort();
        registerKernelBenchmarks(std::string("logic_") + modes[i], logic[i], [](AnyKernel k) {
            kernelAs<LogicKernel>(k)(dst.data(), dst.pitch, src.data(), src.pitch, dst.width, dst.height);
        });
    }
    return true;
}();

}  // namespace
