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
    static const auto fill = fillKernelsOf<uint8_t>();
    static const auto copy = copyKernelsOf<uint8_t>();
    static const auto invert = invertKernels<uint8_t>();
    static const auto binarize = binarizeKernels<uint8_t>(false);
    registerKernelBenchmarks("fill", fill, [](auto k) {
        k(a.data(), a.pitch, a.width, a.height, 16);
    });
    registerKernelBenchmarks("copy", copy, [](auto k) {
        k(a.data(), a.pitch, b.data(), b.pitch, a.width, a.height);
    });
    registerKernelBenchmarks("invert", invert, [](auto k) {
        k(a.data(), a.pitch, a.width, a.height, 8);
    });
    registerKernelBenchmarks("binarize", binarize, [](auto k) {
        k(a.data(), a.pitch, 128, a.width, a.height, 8);
    });
    return true;
}();

}  // namespace
