// Exact division of 16-bit lanes by a divisor fixed for a kernel call, for the vector kernels of
// the 3x3 filters: dividends from 0 to 2^15 - 1, divisors from 1 to 2^15. A power of two is a
// shift. Any other divisor d, of l bits (2^(l-1) < d < 2^l), multiplies by m = 2^(15 + l) / d
// rounded up and keeps the product's bits from 15 + l on: m * d exceeds 2^(15 + l) by less than
// d < 2^l, which adds less than a / 2^15 < 1 part in d to a / d, too little to reach the next
// integer; and m < 2^16, so it fits the unsigned high multiplication.
#pragma once

#include <cstdint>

namespace Pellix {

template <class V, bool PowerOfTwo>
struct Divide15 {
    typename V::V multiplier;
    int shift = 0;

    static bool isPowerOfTwo(int32_t d) { return (d & (d - 1)) == 0; }

    explicit Divide15(int32_t d) {
        int l = 0;
        while ((int32_t(1) << l) < d) ++l;
        if (PowerOfTwo) {
            shift = l;
        } else {
            multiplier = V::set1_16(static_cast<int16_t>(((int64_t(1) << (15 + l)) + d - 1) / d));
            shift = l - 1;  // after the 16 bits of the high half
        }
    }
    __attribute__((always_inline)) typename V::V operator()(typename V::V a) const {
        if constexpr (PowerOfTwo) return V::srl_16(a, shift);
        else return V::srl_16(V::mulhi_u16(a, multiplier), shift);
    }
};

}  // namespace Pellix
