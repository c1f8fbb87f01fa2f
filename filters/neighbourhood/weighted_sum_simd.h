// Weighted sums of the nine vectors of a 3x3 window, for the vector kernels of px_edge and
// px_mappedblur: in 16-bit lanes that wrap, and in 32-bit lanes from 16-bit samples. Each is
// exact whenever the true sum fits its lanes (the lanes wrap, so a sum that ends within them is
// exact whatever its partial sums did); the kernels choose the lanes from bounds on the sum.
// Include this only from the instruction-set files, after the vector header.
#pragma once

#include <cstdint>

#include "framework/window3x3_vector.h"

namespace Pellix {
namespace {

// sum c[i] * w[i] of nine vectors of 16-bit lanes, wrapping.
template <class V>
struct WordSum {
    using T = typename V::V;
    T c[9];
    explicit WordSum(const int16_t (&k)[9]) {
        for (int i = 0; i < 9; ++i) c[i] = V::set1_16(k[i]);
    }
    __attribute__((always_inline)) T operator()(const T* w) const {
        auto t = [&](int i) { return V::mullo_16(w[i], c[i]); };
        return V::add_16(V::add_16(V::add_16(t(0), t(1)), V::add_16(t(2), t(3))),
                         V::add_16(V::add_16(t(4), t(5)), V::add_16(t(6), V::add_16(t(7), t(8)))));
    }
};

// sum c[i] * s[i] of nine vectors of 16-bit samples in 32-bit lanes, lo and hi in the halves of
// interleaveLo16 and interleaveHi16 (those of widenLo_16 and widenHi_16, which packus_i32 puts back
// together): adjacent taps go in pairs through the multiply-add of signed words. Samples up to
// 2^15 - 1 go in as they are; with Biased (16-bit samples, up to 2^16 - 1) each goes in as
// s - 2^15, its top bit flipped, and 2^15 times the coefficients' sum is added back.
template <class V, bool Biased>
struct PairSum {
    using T = typename V::V;
    T pair[5];  // (c[i], c[i + 1]) in every 32-bit lane, the last with 0
    T bias;
    explicit PairSum(const int16_t (&c)[9]) {
        int64_t sum = 0;
        for (int i = 0; i < 9; ++i) sum += c[i];
        for (int i = 0; i < 9; i += 2) {
            const uint32_t next = i + 1 < 9 ? static_cast<uint16_t>(c[i + 1]) : 0;
            pair[i / 2] = V::set1_32(static_cast<int32_t>((next << 16) | static_cast<uint16_t>(c[i])));
        }
        bias = V::set1_32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum) << 15)));
    }
    __attribute__((always_inline)) void operator()(const T (&s)[9], T& lo, T& hi) const {
        const T top = V::set1_16(static_cast<int16_t>(-32768));
        lo = hi = Biased ? bias : V::zero();
        unrolled<5>([&](auto step) __attribute__((always_inline)) {
            constexpr int i = 2 * step;
            T a = s[i], b = V::zero();  // the last tap has no partner
            if constexpr (i + 1 < 9) b = s[i + 1];
            if constexpr (Biased) {
                a = V::xor_(a, top);
                if constexpr (i + 1 < 9) b = V::xor_(b, top);
            }
            lo = V::add_32(lo, V::madd_i16(V::interleaveLo16(a, b), pair[step]));
            hi = V::add_32(hi, V::madd_i16(V::interleaveHi16(a, b), pair[step]));
        });
    }
};

}  // namespace
}  // namespace Pellix
