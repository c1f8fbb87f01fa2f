// px_edge per detector and processor level, and px_mappedblur per mode, on a 1920x1080 plane of
// bytes and of 10-bit samples ("edge/sobel/u16/avx2").
#include "bench_support.h"
#include "filters/neighbourhood/edge.h"
#include "filters/neighbourhood/mapped_blur.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

// The initialiser runs during static initialisation and registers everything as a side effect; the
// bool exists only to trigger it.
const bool registered = [] {
    static BenchPlane src = makePlane(21), map = makePlane(22), dst = makePlane(23);
    static BenchPlane16 src16 = makePlane16(21), map16 = makePlane16(22), dst16 = makePlane16(23);
    struct Detector {
        const char* name;
        EdgeDetector detector;
        const char* kernel;  // custom detectors only
    };
    // The two custom rows share nine coefficients; the second adds a tenth number, 3.
    static const Detector detectors[] = {
        {"edge/sobel", EdgeDetector::Sobel, nullptr},
        {"edge/roberts", EdgeDetector::Roberts, nullptr},
        {"edge/laplace", EdgeDetector::Laplace, nullptr},
        {"edge/custom-n16", EdgeDetector::Custom, "1 2 1 0 0 0 -1 -2 -1"},
        {"edge/custom-n3", EdgeDetector::Custom, "1 2 1 0 0 0 -1 -2 -1 3"},
    };
    // Static, since the bodies keep pointers into this array until the benchmarks run. Entries of
    // detectors without a kernel string are never filled.
    static Coefficients3x3 blocks[std::size(detectors)];
    // The thresholds of the 8-bit runs, 20 and 60, scaled to 10 bits.
    constexpr int32_t t1 = 20, t2 = 60, deepT1 = t1 << (kDeepBits - 8), deepT2 = t2 << (kDeepBits - 8);
    for (size_t i = 0; i < std::size(detectors); ++i) {
        // Has to come before edgeKernels, which takes the block when it makes the list of kernels.
        if (detectors[i].kernel) readCoefficients3x3(detectors[i].kernel, &edgeDefaultNormalisation, blocks[i]);
        const Coefficients3x3* block = &blocks[i];
        const std::string name = detectors[i].name;
        // Captures the block's address by value, because the loop index is gone when the body
        // runs.
        registerKernelBenchmarks(name, edgeKernels<uint8_t>(detectors[i].detector, blocks[i]), [block](auto k) {
            k(dst.data(), dst.pitch, src.data(), src.pitch, block, t1, t2, src.width, src.height, 8);
        });
        registerKernelBenchmarks(
            name + "/u16", edgeKernels<uint16_t>(detectors[i].detector, blocks[i]),
            [block](EdgeKernel<uint16_t> k) {
                // Pitches stay in bytes (3840) although the pointers are to uint16_t. The
                // thresholds become 20 << 2 = 80 and 60 << 2 = 240.
                k(dst16.samples(), dst16.pitch, src16.samples(), src16.pitch, block, deepT1, deepT2, kWidth, kHeight,
                  kDeepBits);
            },
            kDeepPlaneBytes);
    }

    // Static for the same reason as the blocks: the bodies take its address without capturing it.
    static Coefficients3x3 box;
    readCoefficients3x3("1 1 1 1 1 1 1 1 1", &mappedBlurDefaultNormalisation, box);
    for (auto [name, mode] : {std::pair{"mappedblur/replace", MappedBlurMode::Replace},
                              std::pair{"mappedblur/dump", MappedBlurMode::Dump}}) {
        registerKernelBenchmarks(name, mappedBlurKernels<uint8_t>(mode, box), [](auto k) {
            k(dst.data(), dst.pitch, src.data(), src.pitch, map.data(), map.pitch, &box, src.width, src.height, 8);
        });
        // The byte count is passed explicitly because the default, one byte a sample, would halve
        // the reported throughput.
        registerKernelBenchmarks(
            std::string(name) + "/u16", mappedBlurKernels<uint16_t>(mode, box),
            [](MappedBlurKernel<uint16_t> k) {
                k(dst16.samples(), dst16.pitch, src16.samples(), src16.pitch, map16.samples(), map16.pitch, &box,
                  kWidth, kHeight, kDeepBits);
            },
            kDeepPlaneBytes);
    }
    return true;
}();

}  // namespace
