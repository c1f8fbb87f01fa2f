// The plain convolution kernels' row machinery, for convolution.cpp; the vector real kernels
// (convolution_real_simd.h) take its row clamp and divisor. Each file gets its own copy (unnamed
// namespace), and nothing here calls a shared inline function of a library header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filters/neighbourhood/convolution.h"
#include "framework/samples.h"
#include "framework/scratch.h"

namespace Pellix {
namespace {

inline int32_t clampRow(int32_t y, int32_t height) { return y < 0 ? 0 : y > height - 1 ? height - 1 : y; }

// Integer mode works in unsigned arithmetic of Wide bits (32 for bytes, 64 for 16-bit samples): the
// sums then wrap exactly as two's-complement sums of that width would, without the undefined
// behaviour of signed overflow. 64 bits keep every sum of a kernel that is exact at 8 bits exact
// at 16 (and far beyond: up to a product of the coefficients' magnitude sums of 2^47).
template <class Wide>
struct IntegerModeOf {
    using Coefficient = int32_t;
    using Sum = Wide;
    using RingValue = Wide;
    using Signed = std::make_signed_t<Wide>;

    static Wide widen(Coefficient c) { return static_cast<Wide>(static_cast<Signed>(c)); }
    template <class T>
    static Sum horizontalTerm(Coefficient c, T sample) { return widen(c) * sample; }
    static Sum verticalTerm(Coefficient c, RingValue r) { return widen(c) * r; }
    static RingValue store(Sum s) { return s; }

    struct Normaliser {
        Signed divisor;
        int32_t max;
        Normaliser(const Coefficient* h, const Coefficient* v, int32_t hTaps, int32_t vTaps, int32_t bits)
            : max(sampleMax(bits)) {
            Wide hSum = 0, vSum = 0;
            for (int32_t k = 0; k < hTaps; ++k) hSum += widen(h[k]);
            for (int32_t n = 0; n < vTaps; ++n) vSum += widen(v[n]);
            divisor = static_cast<Signed>(hSum * vSum);
            if (divisor == 0) divisor = 1;
        }
        int32_t operator()(Sum s) const {
            const Wide rounded = s + static_cast<Wide>(divisor / 2);
            // -1 is the one divisor whose quotient can overflow (of the lowest value); negating
            // in unsigned arithmetic gives the wrapped quotient.
            const Signed q = divisor == -1 ? static_cast<Signed>(Wide(0) - rounded)
                                           : static_cast<Signed>(rounded) / divisor;
            return static_cast<int32_t>(q < 0 ? 0 : q > max ? max : q);
        }
    };
};
template <class T>
using IntegerMode = IntegerModeOf<std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>>;

struct RealMode {
    using Coefficient = float;
    using Sum = double;
    using RingValue = float;

    template <class T>
    static Sum horizontalTerm(Coefficient c, T sample) { return static_cast<double>(c) * sample; }
    static Sum verticalTerm(Coefficient c, RingValue r) { return static_cast<double>(c) * static_cast<double>(r); }
    static RingValue store(Sum s) { return static_cast<float>(s); }

    struct Normaliser {
        double divisor, max;
        Normaliser(const Coefficient* h, const Coefficient* v, int32_t hTaps, int32_t vTaps, int32_t bits)
            : max(sampleMax(bits)) {
            double sum = 0.0;
            for (int32_t n = 0; n < vTaps; ++n)
                for (int32_t k = 0; k < hTaps; ++k) sum += static_cast<double>(v[n]) * static_cast<double>(h[k]);
            float x = static_cast<float>(sum);
            if (x == 0.0f) x = 1.0f;
            divisor = x;
        }
        int32_t operator()(Sum s) const {
            const double q = s / divisor;
            if (q != q || q < 0.0) return 0;  // NaN too
            if (q > max) return static_cast<int32_t>(max);
            return static_cast<int32_t>(q + 0.5);
        }
    };
};

// The row ring: each source row is filtered horizontally once into the slot of its row number
// modulo the ring size. A window of vertical taps covers at most min(vTaps, height) distinct
// rows, all consecutive, so they never share a slot.
template <class Mode, class T>
void convolve(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const typename Mode::Coefficient* horizontal,
              const typename Mode::Coefficient* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height,
              int32_t bits) {
    if (width <= 0 || height <= 0 || hTaps <= 0 || vTaps <= 0) return;
    using Sum = typename Mode::Sum;
    const size_t w = static_cast<size_t>(width);
    const int32_t left = hTaps / 2, above = vTaps / 2;
    const int32_t slots = vTaps < height ? vTaps : height;
    const typename Mode::Normaliser normalise(horizontal, vertical, hTaps, vTaps, bits);

    // The ring, one row of sums, and the source row with its border repeated, in the thread's
    // working rows.
    using RingValue = typename Mode::RingValue;
    const size_t ringBytes = (static_cast<size_t>(slots) * w * sizeof(RingValue) + 63) / 64 * 64;
    const size_t sumBytes = (w * sizeof(Sum) + 63) / 64 * 64;
    uint8_t* scratch = threadScratch(ringBytes + sumBytes + (w + static_cast<size_t>(hTaps) - 1) * sizeof(T));
    RingValue* const ring = reinterpret_cast<RingValue*>(scratch);
    Sum* const sums = reinterpret_cast<Sum*>(scratch + ringBytes);
    T* const padded = reinterpret_cast<T*>(scratch + ringBytes + sumBytes);

    auto filterRow = [&](int32_t y) {
        const T* row = advance(src, static_cast<intptr_t>(y) * srcPitch);
        for (int32_t i = 0; i < left; ++i) padded[i] = row[0];
        std::memcpy(padded + left, row, w * sizeof(T));
        for (int32_t i = 0; i < hTaps - 1 - left; ++i) padded[left + width + i] = row[width - 1];
        for (size_t x = 0; x < w; ++x) sums[x] = Sum(0);
        for (int32_t k = 0; k < hTaps; ++k) {
            const typename Mode::Coefficient c = horizontal[k];
            const T* p = padded + k;
            for (size_t x = 0; x < w; ++x) sums[x] += Mode::horizontalTerm(c, p[x]);
        }
        RingValue* slot = ring + static_cast<size_t>(y % slots) * w;
        for (size_t x = 0; x < w; ++x) slot[x] = Mode::store(sums[x]);
    };

    int32_t filtered = -1;  // the last source row in the ring
    for (int32_t y = 0; y < height; ++y) {
        const int32_t lowest = clampRow(y - above + vTaps - 1, height);
        while (filtered < lowest) filterRow(++filtered);
        for (size_t x = 0; x < w; ++x) sums[x] = Sum(0);
        for (int32_t n = 0; n < vTaps; ++n) {
            const int32_t r = clampRow(y + n - above, height);
            const RingValue* slot = ring + static_cast<size_t>(r % slots) * w;
            const typename Mode::Coefficient c = vertical[n];
            for (size_t x = 0; x < w; ++x) sums[x] += Mode::verticalTerm(c, slot[x]);
        }
        T* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
        for (size_t x = 0; x < w; ++x) out[x] = static_cast<T>(normalise(sums[x]));
    }
}

}  // namespace
}  // namespace Pellix
