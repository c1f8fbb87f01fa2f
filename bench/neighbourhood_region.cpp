// px_hysteresis, px_convolution and px_motion on 1920x1080 planes, of bytes and of 10-bit samples
// ("motion/u16/avx2").
#include <string>
#include <vector>

#include "bench_support.h"
#include "filters/neighbourhood/convolution.h"
#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/motion.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

// The planes of one sample type: bytes, or 16-bit samples of kDeepBits bits.
template <class T>
struct Planes {
    static constexpr bool kDeep = sizeof(T) == 2;
    static constexpr int kBits = kDeep ? kDeepBits : 8;
    static constexpr int64_t kBytes = kDeep ? kDeepPlaneBytes : int64_t(kWidth) * kHeight;
    static constexpr const char* kSuffix = kDeep ? "/u16" : "";

    static BenchPlane make(uint32_t seed, int levels = 0) {
        if constexpr (kDeep) return makePlane16(seed, levels);
        else return makePlane(seed, levels);
    }
    // A mask whose samples are non-zero (max) with the given probability in percent.
    static BenchPlane mask(uint32_t seed, int percent) {
        BenchPlane p = make(seed);
        T* s = data(p);
        const int max = (1 << kBits) - 1;
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) s[i] = static_cast<T>(s[i] * 100 / (max + 1) < percent ? max : 0);
        return p;
    }
    static T* data(BenchPlane& p) { return reinterpret_cast<T*>(p.data()); }
};

template <class T>
void registerRegion() {
    using P = Planes<T>;
    static BenchPlane out = P::make(1), src = P::make(2), prev = P::make(3);
    static std::vector<uint8_t> visited(static_cast<size_t>(kWidth) * kHeight);
    const std::string suffix = P::kSuffix;  // "/u16" before the level for 16-bit samples
    const int bits = P::kBits;

    // Hysteresis: one seed in a hundred, growing into a sparse mask (many small regions) or a
    // dense one (nearly the whole plane one region).
    static BenchPlane seeds = P::mask(4, 1), sparse = P::mask(5, 30), dense = P::mask(6, 90);
    const auto hysteresis = hysteresisKernels<T>();
    for (auto* growth : {&sparse, &dense})
        registerKernelBenchmarks(
            (growth == &sparse ? "hysteresis_sparse" : "hysteresis_dense") + suffix, hysteresis,
            [growth, bits](auto k) {
                k(P::data(out), out.pitch, P::data(seeds), seeds.pitch, P::data(*growth), growth->pitch,
                  visited.data(), kWidth, kHeight, bits);
            },
            P::kBytes);

    // Convolution: box kernels of 3, 5 and 9 taps both ways, integer and real; and, deeper, the
    // binomial kernel of 9 taps both ways, whose integer sums outgrow 32 bits at 16 bits.
    const auto integer = convolutionIntKernels<T>();
    const auto real = convolutionRealKernels<T>();
    static const std::vector<int32_t> intTaps(9, 1), binomial = {1, 8, 28, 56, 70, 56, 28, 8, 1};
    static const std::vector<float> realTaps(9, 1.0f);
    for (int taps : {3, 5, 9}) {
        registerKernelBenchmarks(
            "convolution_int_" + std::to_string(taps) + suffix, integer,
            [taps, bits](auto k) {
                k(P::data(out), out.pitch, P::data(src), src.pitch, intTaps.data(), intTaps.data(), taps, taps, kWidth,
                  kHeight, bits);
            },
            P::kBytes);
        registerKernelBenchmarks(
            "convolution_real_" + std::to_string(taps) + suffix, real,
            [taps, bits](auto k) {
                k(P::data(out), out.pitch, P::data(src), src.pitch, realTaps.data(), realTaps.data(), taps, taps,
                  kWidth, kHeight, bits);
            },
            P::kBytes);
    }
    if (P::kDeep)
        registerKernelBenchmarks(
            "convolution_int_binomial9" + suffix, integer,
            [](auto k) {
                k(P::data(out), out.pitch, P::data(src), src.pitch, binomial.data(), binomial.data(), 9, 9, kWidth,
                  kHeight, 16);
            },
            P::kBytes);

    // Motion works in place: each run takes the previous run's output as its current frame, which
    // costs what a fresh frame costs (a cut stays a cut, a mask against random samples is as
    // random as the frame was). The scene test and the thresholded difference (thT max never
    // cuts), or the scene test and the fill (thT 0 on unrelated frames always cuts).
    const auto motion = motionKernels<T>();
    const int max = (1 << bits) - 1, step = 1 << (bits - 8);
    for (int thT : {max, 0})
        registerKernelBenchmarks(
            (thT ? "motion" : "motion_cut") + suffix, motion,
            [thT, bits, step](auto k) {
                k(P::data(out), out.pitch, P::data(prev), prev.pitch, 10 * step, 40 * step, thT, 0, 0, kWidth,
                  kHeight, bits);
            },
            P::kBytes);
}

const bool registered = [] {
    registerRegion<uint8_t>();
    registerRegion<uint16_t>();
    return true;
}();

}  // namespace
