// px_hysteresis, px_convolution and px_motion on 1920x1080 planes.
#include <string>
#include <vector>

#include "bench_support.h"
#include "filters/neighbourhood/convolution.h"
#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/motion.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

// A mask whose samples are non-zero with the given probability in percent.
BenchPlane maskPlane(uint32_t seed, int percent) {
    BenchPlane p = makePlane(seed);
    for (uint8_t& s : p.bytes) s = (s * 100 / 256) < percent ? 255 : 0;
    return p;
}

const bool registered = [] {
    static BenchPlane out = makePlane(1), src = makePlane(2), prev = makePlane(3);
    static std::vector<uint8_t> visited(static_cast<size_t>(kWidth) * kHeight);

    // Hysteresis: one seed in a hundred, growing into a sparse mask (many small regions) or a
    // dense one (nearly the whole plane one region).
    static BenchPlane seeds = maskPlane(4, 1), sparse = maskPlane(5, 30), dense = maskPlane(6, 90);
    const auto hysteresis = hysteresisKernels<uint8_t>();
    for (auto* growth : {&sparse, &dense})
        registerKernelBenchmarks(growth == &sparse ? "hysteresis_sparse" : "hysteresis_dense", hysteresis,
                                 [growth](auto k) {
                                     k(out.data(), out.pitch, seeds.data(), seeds.pitch,
                                                                   growth->data(), growth->pitch, visited.data(),
                                                                   kWidth, kHeight);
                                 });

    // Convolution: box kernels of 3, 5 and 9 taps both ways, integer and real.
    const auto integer = convolutionIntKernels<uint8_t>();
    const auto real = convolutionRealKernels<uint8_t>();
    static const std::vector<int32_t> intTaps(9, 1);
    static const std::vector<float> realTaps(9, 1.0f);
    for (int taps : {3, 5, 9}) {
        registerKernelBenchmarks("convolution_int_" + std::to_string(taps), integer, [taps](auto k) {
            k(out.data(), out.pitch, src.data(), src.pitch, intTaps.data(),
                                              intTaps.data(), taps, taps, kWidth, kHeight);
        });
        registerKernelBenchmarks("convolution_real_" + std::to_string(taps), real, [taps](auto k) {
            k(out.data(), out.pitch, src.data(), src.pitch, realTaps.data(),
                                               realTaps.data(), taps, taps, kWidth, kHeight);
        });
    }

    // Motion works in place: each run takes the previous run's output as its current frame, which
    // costs what a fresh frame costs (a cut stays a cut, a mask against random samples is as
    // random as the frame was). The scene test and the
    // thresholded difference (thT 255 never cuts), or the scene test and the fill (thT 0 on
    // unrelated frames always cuts).
    const auto motion = motionKernels<uint8_t>();
    for (int thT : {255, 0})
        registerKernelBenchmarks(thT ? "motion" : "motion_cut", motion, [thT](auto k) {
            k(out.data(), out.pitch, prev.data(), prev.pitch, 10, 40, thT, 0, 0, kWidth,
                                      kHeight);
        });
    return true;
}();

}  // namespace
