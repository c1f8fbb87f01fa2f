// px_convolution's kernels in vectors of doubles, for one register width: the real kernel, and the
// integer kernel of 16-bit samples whose sums outgrow 32-bit lanes. D is a struct of doubles of
// framework/vec (Sse2Double, Avx2Double, Avx512Double: kLanes doubles per vector D::D) with
//
//     set1, zero, load, store, add, mul, div, max, min   (max and min as the instructions: the
//                                                         second operand where either is NaN)
//     bytes4(p, out), words4(p, out):  4 * kLanes bytes (16-bit samples) from p as doubles at out
//     toFloat(a):             a rounded to float and back to double
//     store4(p, a, b, c, d), storeWords4(...):  4 * kLanes values, each 0 to max + 0.5, truncated
//                             into bytes (16-bit samples) at p
//
// The real kernel computes what the plain one does (convolution_rows.h), operation for operation:
// each source row is filtered horizontally into a ring of rows, each sample's sum starting from 0
// and adding the taps' products in their order, rounded to float; each output row sums its
// vertical taps the same way over the ring and divides. Only the loops differ: four vectors of
// samples keep their sums in registers across the taps, where the plain rows go over the whole row
// once per tap. The products (a float and a sample of at most 16 bits, or two floats) are exact in
// a double, so a fused multiply-add would round the same.
//
// The integer kernel runs the same loops on integer coefficients, without the rounding to float:
// where max x the coefficients' magnitude sums, with d/2, stays within 2^52 (so also |d| <= 2^52)
// every sum is an integer the double holds exactly, the plain kernel's 64-bit sum. The quotient
// t / d of two such integers (t = s + d/2) is rounded by the division but never across an integer:
// below the next integer k it falls short by at least 1/|d| >= |k| / 2^53 (|k d| <= |t| + |d| <=
// 2^53), more than half the spacing of the doubles there. So clamping it to 0..max and truncating
// gives the plain kernel's (s + d/2) / d, truncated and clamped. Areas narrower than four vectors
// go to the plain kernel.
//
// Everything here has internal linkage, so no code compiled for one instruction set is shared
// with another file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filters/neighbourhood/convolution.h"
#include "filters/neighbourhood/convolution_rows.h"
#include "framework/scratch.h"

namespace Pellix {
namespace {

template <class D>
struct RealRows {
    using T = typename D::D;
    static constexpr int32_t kGroup = 4 * D::kLanes;

    // f(x) for groups of kGroup samples from 0 on, the last one ending at `length`
    // (overlapping the one before it unless the length is a multiple); length >= kGroup.
    template <class F>
    static void forGroups(int32_t length, F&& f) {
        const int32_t last = length - kGroup;
        for (int32_t x = 0; x < last; x += kGroup) f(x);
        f(last);
    }

    // The sums over the taps t of c[t] * tap(t)[x + i * kLanes], i = 0 .. 3, from 0, in tap order.
    // Four named sums rather than an array, which the compiler would keep in memory.
    struct Sums {
        T s0, s1, s2, s3;
    };
    template <class Tap>
    static __attribute__((always_inline)) Sums sumTaps(const double* c, int32_t taps, Tap&& tap, int32_t x) {
        Sums a{D::zero(), D::zero(), D::zero(), D::zero()};
        for (int32_t t = 0; t < taps; ++t) {
            const T k = D::set1(c[t]);
            const double* p = tap(t) + x;
            a.s0 = D::add(a.s0, D::mul(k, D::load(p)));
            a.s1 = D::add(a.s1, D::mul(k, D::load(p + D::kLanes)));
            a.s2 = D::add(a.s2, D::mul(k, D::load(p + 2 * D::kLanes)));
            a.s3 = D::add(a.s3, D::mul(k, D::load(p + 3 * D::kLanes)));
        }
        return a;
    }
};

// kInteger: the integer kernel on coefficients C = int32_t (within the bounds above); else the real
// kernel on C = float.
template <class D, bool kInteger, class S, class C>
void convolutionDoubles(S* dst, int32_t dstPitch, const S* src, int32_t srcPitch, const C* h, const C* v,
                        int32_t hTaps, int32_t vTaps, int32_t width, int32_t height, int32_t bits) {
    using R = RealRows<D>;
    using T = typename D::D;
    const size_t w = static_cast<size_t>(width), padded = w + static_cast<size_t>(hTaps) - 1;
    const int32_t left = hTaps / 2, above = vTaps / 2;
    const int32_t slots = vTaps < height ? vTaps : height;

    // Working memory: the ring of filtered rows, the source row as doubles with its border
    // repeated, the same row in samples, the coefficients as doubles and the ring rows of a tap.
    const size_t ringDoubles = static_cast<size_t>(slots) * w;
    const size_t doubles = ringDoubles + padded + static_cast<size_t>(hTaps + vTaps);
    uint8_t* scratch = threadScratch(doubles * sizeof(double) + static_cast<size_t>(vTaps) * sizeof(double*) +
                                     (padded * sizeof(S) + 7) / 8 * 8);
    double* const ring = reinterpret_cast<double*>(scratch);
    double* const row = ring + ringDoubles;
    double* const hc = row + padded;
    double* const vc = hc + hTaps;
    const double** const taps = reinterpret_cast<const double**>(vc + vTaps);
    S* const samples = reinterpret_cast<S*>(taps + vTaps);
    for (int32_t k = 0; k < hTaps; ++k) hc[k] = h[k];
    for (int32_t n = 0; n < vTaps; ++n) vc[n] = v[n];

    auto filterRow = [&](int32_t y) {
        const S* line = advance(src, static_cast<intptr_t>(y) * srcPitch);
        for (int32_t i = 0; i < left; ++i) samples[i] = line[0];
        std::memcpy(samples + left, line, w * sizeof(S));
        for (int32_t i = 0; i < hTaps - 1 - left; ++i) samples[left + width + i] = line[width - 1];
        R::forGroups(static_cast<int32_t>(padded), [&](int32_t x) __attribute__((always_inline)) {
            if constexpr (sizeof(S) == 1) D::bytes4(samples + x, row + x);
            else D::words4(samples + x, row + x);
        });
        double* slot = ring + static_cast<size_t>(y % slots) * w;
        auto kept = [](T a) __attribute__((always_inline)) { return kInteger ? a : D::toFloat(a); };
        R::forGroups(width, [&](int32_t x) __attribute__((always_inline)) {
            const auto a = R::sumTaps(hc, hTaps, [row](int32_t k) { return row + k; }, x);
            D::store(slot + x, kept(a.s0));
            D::store(slot + x + D::kLanes, kept(a.s1));
            D::store(slot + x + 2 * D::kLanes, kept(a.s2));
            D::store(slot + x + 3 * D::kLanes, kept(a.s3));
        });
    };

    double divisor, half = 0;
    if constexpr (kInteger) {
        const int64_t d = IntegerMode<uint16_t>::Normaliser(h, v, hTaps, vTaps, bits).divisor;
        divisor = static_cast<double>(d);
        half = static_cast<double>(d / 2);
    } else {
        divisor = RealMode::Normaliser(h, v, hTaps, vTaps, bits).divisor;
    }
    const T divisors = D::set1(divisor), halves = D::set1(half);
    const T zero = D::zero(), top = D::set1(sampleMax(bits)), rounding = D::set1(0.5);
    auto toSample = [&](T s) __attribute__((always_inline)) {
        if constexpr (kInteger) return D::min(D::max(D::div(D::add(s, halves), divisors), zero), top);
        else return D::add(D::min(D::max(D::div(s, divisors), zero), top), rounding);
    };
    int32_t filtered = -1;  // the last source row in the ring
    for (int32_t y = 0; y < height; ++y) {
        const int32_t lowest = clampRow(y - above + vTaps - 1, height);
        while (filtered < lowest) filterRow(++filtered);
        for (int32_t n = 0; n < vTaps; ++n)
            taps[n] = ring + static_cast<size_t>(clampRow(y + n - above, height) % slots) * w;
        S* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
        R::forGroups(width, [&](int32_t x) __attribute__((always_inline)) {
            const auto a = R::sumTaps(vc, vTaps, [taps](int32_t n) { return taps[n]; }, x);
            if constexpr (sizeof(S) == 1) D::store4(out + x, toSample(a.s0), toSample(a.s1), toSample(a.s2), toSample(a.s3));
            else D::storeWords4(out + x, toSample(a.s0), toSample(a.s1), toSample(a.s2), toSample(a.s3));
        });
    }
}

// The real kernel of every SIMD level from SSE2 up (ConvolutionRealKernel's contract).
template <class D, class S>
void convolutionRealVector(S* dst, int32_t dstPitch, const S* src, int32_t srcPitch, const float* h, const float* v,
                           int32_t hTaps, int32_t vTaps, int32_t width, int32_t height, int32_t bits) {
    if (width <= 0 || height <= 0 || hTaps <= 0 || vTaps <= 0) return;
    if (width < RealRows<D>::kGroup) convolutionReal_c(dst, dstPitch, src, srcPitch, h, v, hTaps, vTaps, width, height, bits);
    else convolutionDoubles<D, false>(dst, dstPitch, src, srcPitch, h, v, hTaps, vTaps, width, height, bits);
}

}  // namespace
}  // namespace Pellix
