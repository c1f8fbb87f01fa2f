// Exact division of 16-bit and 32-bit lanes by a divisor fixed for a kernel call, for the vector
// kernels of the 3x3 filters and of px_convolution: in 16-bit lanes dividends from 0 to 2^15 - 1
// and divisors from 1 to 2^15, in 32-bit lanes dividends from 0 to 2^31 - 1 and divisors from 1
// to 2^16. Internal linkage throughout, as the instruction-set files that use it need.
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

// The same for 32-bit lanes: m = ceil(2^k / d), k = 31 + ceil(log2 d), by the same argument
// (dividends below 2^31), m below 2^32 and the product below 2^63. The 64-bit products come
// from the unsigned multiplication of the even lanes, once for the even lanes and once for the
// odd ones moved down; the quotient is the product's bits from k on.
template <class V, bool PowerOfTwo>
struct Divide31 {
    typename V::V multiplier;
    int shift = 0;

    static bool isPowerOfTwo(int32_t d) { return (d & (d - 1)) == 0; }

    explicit Divide31(int32_t d) {
        const int l = ceilLog2(static_cast<uint64_t>(d));
        if (PowerOfTwo) {
            shift = l;
        } else {
            shift = 31 + l;
            multiplier = V::set1_32(static_cast<int32_t>(static_cast<uint32_t>(((uint64_t(1) << shift) + d - 1) / d)));
        }
    }
    __attribute__((always_inline)) typename V::V operator()(typename V::V a) const {
        if constexpr (PowerOfTwo) {
            return V::srl_32(a, shift);
        } else {
            const typename V::V even = V::srl_64(V::mulEven_u32(a, multiplier), shift);
            const typename V::V odd = V::srl_64(V::mulEven_u32(V::template srli_64<32>(a), multiplier), shift);
            return V::or_(even, V::template slli_64<32>(odd));
        }
    }
};

}  // namespace
}  // namespace Pellix
