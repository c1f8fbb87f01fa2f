// The two-threshold rule that turns a magnitude into a mask sample: 0 up to the low threshold,
// 255 above the high one, the magnitude itself in between. The low test comes first, so with
// t1 > t2 everything up to t1 is 0 and everything above it 255, on every processor level.
#pragma once

#include <cstdint>

#include "framework/simd.h"

namespace Pellix {

// Written as two selections rather than branches: on real pictures the outcome is not predictable.
inline uint8_t twoThresholds(int32_t v, int32_t t1, int32_t t2) {
    const int32_t capped = v > t2 ? 255 : v;
    return static_cast<uint8_t>(v <= t1 ? 0 : capped);
}

// The same rule on byte magnitudes, with t1 and t2 in every byte; V is a vector struct of
// framework/vec. Where comparisons give byte masks, one OR and one AND-NOT apply them; mask
// registers blend.
template <class V>
inline __attribute__((always_inline)) typename V::V twoThresholds(typename V::V v, typename V::V t1,
                                                                   typename V::V t2) {
    if constexpr (sizeof(typename V::M) == sizeof(typename V::V)) {
        return V::andnot(V::or_(v, V::gt_u8(v, t2)), V::le_u8(v, t1));
    } else {
        return V::select(V::le_u8(v, t1), V::zero(), V::select(V::gt_u8(v, t2), V::ones(), v));
    }
}

#if PELLIX_X86

// The same rule on eight magnitudes already saturated to bytes, with t1 and t2 in every byte.
// The saturating difference v - t is non-zero exactly where v > t, over the whole 0..255 range.
inline __attribute__((always_inline)) __m64 twoThresholds(__m64 v, __m64 t1, __m64 t2) {
    const __m64 zero = _mm_setzero_si64();
    const __m64 atMost1 = _mm_cmpeq_pi8(_mm_subs_pu8(v, t1), zero);
    const __m64 above2 = _mm_xor_si64(_mm_cmpeq_pi8(_mm_subs_pu8(v, t2), zero), _mm_set1_pi32(-1));
    return _mm_andnot_si64(atMost1, _mm_or_si64(above2, v));
}

#endif  // PELLIX_X86

}  // namespace Pellix
