// The kernel families of px_motion, px_hysteresis and px_convolution, on bytes and on 16-bit samples
// of 9, 10, 12 and 16 bits.
#include <algorithm>
#include <limits>
#include <vector>

#include "filters/neighbourhood/convolution.h"

#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/motion.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

template <class T>
T& at(const HarnessPlane& p, int32_t x, int32_t y) {
    return reinterpret_cast<T*>(p.ptr + static_cast<intptr_t>(y) * p.pitch)[x];
}

// A setting given in 8-bit steps, in the case's range.
int32_t scaled(int32_t v8, const KernelCase& c) { return v8 << (c.bits - 8); }

// Motion: the current frame (the destination, overwritten in place) is usually the previous one
// plus a little noise, so that the scene test goes both ways; the decision is the luma call's
// (0) or a chroma call's (2, 3).
template <class T>
void similarFrames(const KernelCase& c, std::mt19937& rng) {
    if (rng() % 3 == 0) return;
    const int spread = scaled(1 + static_cast<int>(rng() % 40), c);
    const int max = (1 << c.bits) - 1;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            const int s = at<T>(c.src[0], x, y) + static_cast<int>(rng() % spread) - spread / 2;
            // Bytes wrap around, deeper samples stay in their range.
            at<T>(c.dst, x, y) = static_cast<T>(sizeof(T) == 1 ? s : std::clamp(s, 0, max));
        }
}

template <class T>
uint64_t callMotion(MotionKernel<T> k, const KernelCase& c) {
    const int32_t decision = c.seed % 4 == 0 ? static_cast<int32_t>(2 + (c.seed >> 2) % 2) : 0;
    const int32_t thT =
        c.seed % 5 == 0 ? sampleSetting(c.seed, 2, c.bits) : scaled(static_cast<int32_t>((c.seed >> 4) % 24), c);
    return k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, sampleSetting(c.seed, 0, c.bits),
             sampleSetting(c.seed, 1, c.bits), thT, decision, sampleSetting(c.seed, 3, c.bits), c.width, c.height,
             c.bits);
}

// Hysteresis: a seed mask of scattered or dense samples, and a growth mask of blobs (rows often
// repeat the row above, so that regions span rows and wind) of any density; non-zero samples are
// mostly max, sometimes 1 (or, deeper, 256: a sample whose low byte is 0). One case in five is a
// winding line instead: vertical strokes two samples apart, joined at the top and the bottom in
// turn and seeded at the far end, which turns the growth around more often than the vector
// kernels' whole-row passes go.
template <class T>
void masks(const KernelCase& c, std::mt19937& rng) {
    const T max = static_cast<T>((1 << c.bits) - 1);
    if (rng() % 5 == 0) {
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const bool joint = x % 2 && y == (x % 4 == 1 ? 0 : c.height - 1);
                at<T>(c.src[1], x, y) = x % 2 == 0 || joint ? max : 0;
                at<T>(c.src[0], x, y) = 0;
            }
        at<T>(c.src[0], c.width - 1, c.height - 1) = max;
        return;
    }
    const int seedPercent = rng() % 3 == 0 ? 60 : 3, growthPercent = 20 + static_cast<int>(rng() % 75);
    const bool blobs = rng() % 2;
    const T small = sizeof(T) == 1 ? T(1) : T(rng() % 2 ? 1 : 256);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            auto sample = [&](int percent) { return static_cast<int>(rng() % 100) < percent ? (rng() % 8 ? max : small) : T(0); };
            at<T>(c.src[0], x, y) = sample(seedPercent);
            at<T>(c.src[1], x, y) = blobs && y > 0 && rng() % 4 ? at<T>(c.src[1], x, y - 1) : sample(growthPercent);
        }
}

template <class T>
uint64_t callHysteresis(HysteresisKernel<T> k, const KernelCase& c) {
    // The visited map is the area's size exactly and holds anything on entry.
    std::vector<uint8_t> visited(static_cast<size_t>(c.width) * c.height, static_cast<uint8_t>(c.seed));
    k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, c.src[1].as<const T>(), c.src[1].pitch,
      visited.data(), c.width, c.height, c.bits);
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

template <class C, class T, class Pick>
uint64_t callConvolution(void (*k)(T*, int32_t, const T*, int32_t, const C*, const C*, int32_t, int32_t, int32_t,
                                   int32_t, int32_t),
                         const KernelCase& c, int kinds, Pick pick) {
    const ConvolutionTaps<C, Pick> taps(c.seed, kinds, pick);
    k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, taps.h.data(), taps.v.data(),
      static_cast<int32_t>(taps.h.size()), static_cast<int32_t>(taps.v.size()), c.width, c.height, c.bits);
    return 0;
}

// Integer mode: all-1, small, large or extreme coefficients, so that sums of bytes fit 16 bits,
// need 32, or wrap, and sums of 16-bit samples fit 32 bits, need the doubles or 64 bits, and the
// divisor comes out positive, negative, 0 (then 1) or -1; and weights of one sign each way whose
// sums need 32 bits (or more) without wrapping, so that the quotients are means and not clamped.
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

const bool registered = [] {
    auto both = [](auto registerAt) {
        registerAt(uint8_t{}, "", std::vector<int>{});
        registerAt(uint16_t{}, "_u16", kDeepDepths);
    };
    both([](auto sample, const std::string& suffix, const std::vector<int>& depths) {
        using T = decltype(sample);
        auto add = [&](KernelFamily f) {
            f.depths = depths;
            registerKernelFamily(std::move(f));
        };
        KernelFamily motion = kernelFamily("motion" + suffix, 1, [](uint32_t) { return motionKernels<T>(); },
                                           callMotion<T>);
        motion.prepare = similarFrames<T>;
        add(motion);

        KernelFamily hysteresis = kernelFamily("hysteresis" + suffix, 2, [](uint32_t) { return hysteresisKernels<T>(); },
                                               callHysteresis<T>);
        hysteresis.prepare = masks<T>;
        add(hysteresis);

        add(kernelFamily("convolution_int" + suffix, 1, [](uint32_t) { return convolutionIntKernels<T>(); },
                         [](ConvolutionIntKernel<T> k, const KernelCase& c) {
                             return callConvolution<int32_t>(k, c, 7, integerCoefficient);
                         }));
        add(kernelFamily("convolution_real" + suffix, 1, [](uint32_t) { return convolutionRealKernels<T>(); },
                         [](ConvolutionRealKernel<T> k, const KernelCase& c) {
                             return callConvolution<float>(k, c, 5, realCoefficient);
                         }));
    });
    return true;
}();

}  // namespace
}  // namespace PellixTest
