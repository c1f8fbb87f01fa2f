// Exact division of 16-bit lanes by a divisor fixed for a kernel call, for the vector kernels of
// the 3x3 filters and of px_convolution: dividends from 0 to 2^15 - 1, divisors from 1 to 2^15.
// Internal linkage throughout, as the instruction-set files that use it need.
#pragma once

#include <cstdint>

namespace Pellix {
namespace {

// ceil(log2 d) for d >= 1.
inline int ceilLog2(uint64_t d) { return d <= 1 ? 0 : 64 - __builtin_clzll(d - 1); }

// With PowerOfTwo the divisor is one (1 included) and the division a shift. Otherwise any divisor
// d multiplies by m = ceil(2^k / d), k = 15 + ceil(log2 d), and keeps the product's bits from k
// on: m * d exceeds 2^k by less than d, which adds less than a / 2^15 < 1 part in d to a / d, too
// little to reach the next integer; and m <= 2^15 * 2^l / d < 2^16 (l = ceil(log2 d)), so it fits
// the unsigned high multiplication. That multiplication drops 16 bits, so for d = 1 (k = 15) the
// dividend is doubled first.
template <class V, bool PowerOfTwo>
struct Divide15 {
    typename V::V multiplier;
    int pre = 0, shift = 0;

    static bool isPowerOfTwo(int32_t d) { return (d & (d - 1)) == 0; }

    explicit Divide15(int32_t d) {
        const int k = 15 + ceilLog2(static_cast<uint64_t>(d));
        if (PowerOfTwo) {
            shift = k - 15;
        } else {
            multiplier = V::set1_16(static_cast<int16_t>(static_cast<uint16_t>(((uint32_t(1) << k) + d - 1) / d)));
            pre = k < 16 ? 16 - k : 0;
            shift = k < 16 ? 0 : k - 16;  // after the 16 bits of the high half
        }
    }
    __attribute__((always_inline)) typename V::V operator()(typename V::V a) const {
        if constexpr (PowerOfTwo) {
            return V::srl_16(a, shift);
        } else {
            if (pre) a = V::add_16(a, a);
            return V::srl_16(V::mulhi_u16(a, multiplier), shift);
        }
    }
};

}  // namespace
}  // namespace Pellix
