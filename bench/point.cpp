// Fill, copy, invert and binarize per processor level on a 1920x1080 plane.
#include "bench_support.h"
#include "filters/point/binarize.h"
#include "filters/point/invert.h"
#include "framework/copy_fill.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

const bool registered = [] {
    static BenchPlane a = makePlane(11), b = makePlane(12);
    static KernelList fill, copy, invert, binarize;
    addFillKernels(fill);
    addCopyKernels(copy);
    addInvertKernels(invert);
    addBinarizeKernels(binarize, false);
    registerKernelBenchmarks("fill", fill, [](AnyKernel k) {
        kernelAs<FillKernel>(k)(a.data(), a.pitch, a.width, a.height, 16);
    });
    registerKernelBenchmarks("copy", copy, [](AnyKernel k) {
        kernelAs<CopyKernel>(k)(a.data(), a.pitch, b.data(), b.pitch, a.width, a.height);
    });
    registerKernelBenchmarks("invert", invert, [](AnyKernel k) {
        kernelAs<InvertKernel>(k)(a.data(), a.pitch, a.width, a.height);
    });
    registerKernelBenchmarks("binarize", binarize, [](AnyKernel k) {
        kernelAs<BinarizeKernel>(k)(a.data(), a.pitch, 128, a.width, a.height);
    });
    return true;
}();

}  // namespace
