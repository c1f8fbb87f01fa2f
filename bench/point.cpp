// Fill, copy, invert and binarize per processor level on a 1920x1080 plane, of bytes and of 16-bit
// samples ("invert/u16/avx2").
#include "bench_support.h"
#include "filters/point/binarize.h"
#include "filters/point/invert.h"
#include "framework/copy_fill.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

// This runs during static initialization, before main, and only registers; the kernels are timed
// later. The planes are static because the callbacks outlive this lambda and, having no captures,
// can still name static locals.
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
    // No separate source plane is passed: the kernel works in place, so each call after the first
    // starts from what the previous one left in a.
    registerKernelBenchmarks("invert", invert, [](auto k) {
        k(a.data(), a.pitch, a.width, a.height, 8);
    });
    registerKernelBenchmarks("binarize", binarize, [](auto k) {
        k(a.data(), a.pitch, 128, a.width, a.height, 8);
    });

    static BenchPlane16 a16 = makePlane16(11), b16 = makePlane16(12);
    // 64 is the byte benchmark's 16 scaled to 10-bit samples: 16 << 2. The byte count is given
    // explicitly because each sample here takes two bytes.
    registerKernelBenchmarks("fill/u16", fillKernelsOf<uint16_t>(), [](FillKernel<uint16_t> k) {
        k(a16.samples(), a16.pitch, kWidth, kHeight, 64);
    }, kDeepPlaneBytes);
    registerKernelBenchmarks("copy/u16", copyKernelsOf<uint16_t>(), [](CopyKernel<uint16_t> k) {
        k(a16.samples(), a16.pitch, b16.samples(), b16.pitch, kWidth, kHeight);
    }, kDeepPlaneBytes);
    registerKernelBenchmarks("invert/u16", invertKernels<uint16_t>(), [](InvertKernel<uint16_t> k) {
        k(a16.samples(), a16.pitch, kWidth, kHeight, kDeepBits);
    }, kDeepPlaneBytes);
    // 512 is the byte benchmark's 128 at 10 bits, 128 << 2, so both depths split their range at
    // the middle.
    registerKernelBenchmarks("binarize/u16", binarizeKernels<uint16_t>(false), [](BinarizeKernel<uint16_t> k) {
        k(a16.samples(), a16.pitch, 512, kWidth, kHeight, kDeepBits);
    }, kDeepPlaneBytes);
    return true;
}();

}  // namespace
