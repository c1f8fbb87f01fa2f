// The kernel families of px_motion, px_hysteresis and px_convolution.
#include <limits>
#include <vector>

#include "filters/neighbourhood/convolution.h"

#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/motion.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

uint8_t& at(const HarnessPlane& p, int32_t x, int32_t y) { return p.ptr[static_cast<intptr_t>(y) * p.pitch + x]; }

// Motion: the current frame (the destination, overwritten in place) is usually the previous one
// plus a little noise, so that the scene test goes both ways; the decision is the luma call's
// (0) or a chroma call's (2, 3).
void similarFrames(const KernelCase& c, std::mt19937& rng) {
    if (rng() % 3 == 0) return;
    const int spread = 1 + static_cast<int>(rng() % 40);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            at(c.dst, x, y) = static_cast<uint8_t>(at(c.src[0], x, y) + static_cast<int>(rng() % spread) - spread / 2);
}

uint64_t callMotion(MotionKernel<uint8_t> k, const KernelCase& c) {
    const int32_t decision = c.seed % 4 == 0 ? static_cast<int32_t>(2 + (c.seed >> 2) % 2) : 0;
    const int32_t thT = c.seed % 5 == 0 ? byteSetting(c.seed, 2) : static_cast<int32_t>((c.seed >> 4) % 24);
    return k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, byteSetting(c.seed, 0), byteSetting(c.seed, 1),
             thT, decision, byteSetting(c.seed, 3), c.width, c.height);
}

// Hysteresis: a seed mask of scattered or dense samples, and a growth mask of blobs (rows often
// repeat the row above, so that regions span rows and wind) of any density; non-zero samples are
// mostly 255, sometimes 1. One case in five is a winding line instead: vertical strokes two
// samples apart, joined at the top and the bottom in turn and seeded at the far end, which turns
// the growth around more often than the vector kernels' whole-row passes go.
void masks(const KernelCase& c, std::mt19937& rng) {
    if (rng() % 5 == 0) {
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const bool joint = x % 2 && y == (x % 4 == 1 ? 0 : c.height - 1);
                at(c.src[1], x, y) = x % 2 == 0 || joint ? 255 : 0;
                at(c.src[0], x, y) = 0;
            }
        at(c.src[0], c.width - 1, c.height - 1) = 255;
        return;
    }
    const int seedPercent = rng() % 3 == 0 ? 60 : 3, growthPercent = 20 + static_cast<int>(rng() % 75);
    const bool blobs = rng() % 2;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            auto sample = [&](int percent) { return static_cast<int>(rng() % 100) < percent ? (rng() % 8 ? 255 : 1) : 0; };
            at(c.src[0], x, y) = static_cast<uint8_t>(sample(seedPercent));
            at(c.src[1], x, y) = blobs && y > 0 && rng() % 4 ? at(c.src[1], x, y - 1)
                                                             : static_cast<uint8_t>(sample(growthPercent));
        }
}

uint64_t callHysteresis(HysteresisKernel<uint8_t> k, const KernelCase& c) {
    // The visited map is the area's size exactly and holds anything on entry.
    std::vector<uint8_t> visited(static_cast<size_t>(c.width) * c.height, static_cast<uint8_t>(c.seed));
    k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.src[1].ptr, c.src[1].pitch, visited.data(), c.width,
      c.height);
    return 0;
}

// Convolution: a horizontal and a vertical kernel of 1 to 9 taps (3 most often), from
// pick(rng, kind, vertical) for one kind of coefficient drawn from `kinds`.
template <class T, class Pick>
struct ConvolutionTaps {
    std::vector<T> h, v;
    ConvolutionTaps(uint32_t seed, int kinds, Pick pick) {
        std::mt19937 rng(seed);
        const int kind = static_cast<int>(rng() % kinds);
        auto taps = [&] { return rng() % 2 ? 3 : 1 + static_cast<int32_t>(rng() % 9); };
        for (int32_t n = taps(); n > 0; --n) h.push_back(pick(rng, kind, false));
        for (int32_t n = taps(); n > 0; --n) v.push_back(pick(rng, kind, true));
    }
};

template <class T, class Kernel, class Pick>
uint64_t callConvolution(Kernel k, const KernelCase& c, int kinds, Pick pick) {
    const ConvolutionTaps<T, Pick> taps(c.seed, kinds, pick);
    k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, taps.h.data(), taps.v.data(),
      static_cast<int32_t>(taps.h.size()), static_cast<int32_t>(taps.v.size()), c.width, c.height);
    return 0;
}

// Integer mode: all-1, small, large or extreme coefficients, so that sums fit 16 bits, need 32,
// or wrap, and the divisor comes out positive, negative, 0 (then 1) or -1; and weights of one
// sign each way whose sums need 32 bits without wrapping, so that the quotients are means and
// not clamped.
int32_t integerCoefficient(std::mt19937& rng, int kind, bool vertical) {
    const int32_t weight = 20 + static_cast<int32_t>(rng() % 281);
    switch (kind) {
    case 0: return 1;
    case 1: return static_cast<int32_t>(rng() % 9) - 3;
    case 2: return static_cast<int32_t>(rng() % 2001) - 1000;
    case 3: {
        static const int32_t extremes[] = {std::numeric_limits<int32_t>::min(), -65536, -1, 0, 1, 65537,
                                           std::numeric_limits<int32_t>::max()};
        return extremes[rng() % 7];
    }
    case 4: return weight;
    case 5: return vertical ? weight : -weight;
    default: return static_cast<int32_t>(rng() % 5);
    }
}

// Real mode: fractions, whole numbers, negative weights, sums of 0 (the divisor then 1), and
// huge, infinite or NaN weights, whose sums overflow or are NaN.
float realCoefficient(std::mt19937& rng, int kind, bool) {
    switch (kind) {
    case 0: return static_cast<float>(rng() % 8) * 0.25f;
    case 1: return static_cast<float>(static_cast<int32_t>(rng() % 9) - 4) * 0.375f;
    case 2: return static_cast<float>(static_cast<int32_t>(rng() % 2001) - 1000) / 7.0f;
    case 3: {
        static const float specials[] = {0.0f, -0.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.1f};
        return specials[rng() % 8];
    }
    default: return static_cast<float>(rng() % 3);
    }
}

uint64_t callConvolutionInt(ConvolutionIntKernel<uint8_t> k, const KernelCase& c) {
    return callConvolution<int32_t>(k, c, 7, integerCoefficient);
}
uint64_t callConvolutionReal(ConvolutionRealKernel<uint8_t> k, const KernelCase& c) {
    return callConvolution<float>(k, c, 5, realCoefficient);
}

const bool registered = [] {
    KernelFamily motion = kernelFamily("motion", 1, [](uint32_t) { return motionKernels<uint8_t>(); }, callMotion);
    motion.prepare = similarFrames;
    registerKernelFamily(motion);

    KernelFamily hysteresis =
        kernelFamily("hysteresis", 2, [](uint32_t) { return hysteresisKernels<uint8_t>(); }, callHysteresis);
    hysteresis.prepare = masks;
    registerKernelFamily(hysteresis);

    registerKernelFamily("convolution_int", 1, [](uint32_t) { return convolutionIntKernels<uint8_t>(); },
                         callConvolutionInt);
    registerKernelFamily("convolution_real", 1, [](uint32_t) { return convolutionRealKernels<uint8_t>(); },
                         callConvolutionReal);
    return true;
}();

}  // namespace
}  // namespace PellixTest
