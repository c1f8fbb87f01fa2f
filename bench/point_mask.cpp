// px_merge and each px_logic mode per processor level on 1920x1080 planes. merge/1916x1080 is
// there for the 4-samples-per-step variant, which only widths that are not multiples of 8 get.
#include "bench_support.h"
#include "filters/point/logic.h"
#include "filters/point/merge.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

// The three planes have different seeds, so the inputs are unrelated. They are static because the
// registered callbacks, which capture nothing, use them after this lambda has returned.
const bool registered = [] {
    static BenchPlane dst = makePlane(21), src = makePlane(22), mask = makePlane(23);
    static const auto merge = mergeKernels<uint8_t>();
    registerKernelBenchmarks("merge", merge, [](auto k) {
        k(dst.data(), dst.pitch, src.data(), src.pitch, mask.data(), mask.pitch, dst.width,
                                 dst.height, 8);
    });
    // 1916 is 239 * 8 + 4, a multiple of 4 but not of 8. The planes keep their full width and
    // pitch; only the width handed to the kernel shrinks, so the byte count and dimensions are
    // passed to match it.
    constexpr int narrow = kWidth - 4;
    registerKernelBenchmarks(
        "merge/1916x1080", merge,
        [](auto k) {
            k(dst.data(), dst.pitch, src.data(), src.pitch, mask.data(), mask.pitch,
                                     narrow, dst.height, 8);
        },
        int64_t(narrow) * kHeight, narrow, kHeight);

    const char* const modes[] = {"and", "or", "xor", "andn", "min", "max"};
    for (const char* mode : modes) {
        // The mode is resolved to its kernels at registration, so the callback needs no capture.
        // dst is both operand and result: repeated "and" settles after one call, while "xor"
        // alternates (12 ^ 10 = 6, then 6 ^ 10 = 12).
        registerKernelBenchmarks(std::string("logic_") + mode, logicKernels<uint8_t>(logicModeIndex(mode)), [](auto k) {
            k(dst.data(), dst.pitch, src.data(), src.pitch, dst.width, dst.height);
        });
    }

    // 16-bit samples: the same per processor level ("merge/u16/avx2").
    static BenchPlane16 dst16 = makePlane16(21), src16 = makePlane16(22), mask16 = makePlane16(23);
    registerKernelBenchmarks("merge/u16", mergeKernels<uint16_t>(), [](MergeKernel<uint16_t> k) {
        k(dst16.samples(), dst16.pitch, src16.samples(), src16.pitch, mask16.samples(), mask16.pitch, kWidth, kHeight,
          kDeepBits);
    }, kDeepPlaneBytes);
    for (const char* mode : modes)
        registerKernelBenchmarks(std::string("logic_") + mode + "/u16", logicKernels<uint16_t>(logicModeIndex(mode)),
                                 [](LogicKernel<uint16_t> k) {
                                     k(dst16.samples(), dst16.pitch, src16.samples(), src16.pitch, kWidth, kHeight);
                                 }, kDeepPlaneBytes);
    return true;
}();

}  // namespace
