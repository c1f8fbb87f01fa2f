// The two-threshold rule that turns a magnitude into a mask sample: 0 up to the low threshold,
// the largest sample (255 at 8 bits) above the high one, the magnitude itself in between. The low
// test comes first, so with t1 > t2 everything up to t1 is 0 and everything above it the largest
// sample, on every processor level.
// Internal linkage throughout: the instruction-set files use these too, and must not share a
// copy compiled for their instruction set with baseline callers.
#pragma once

#include <cstdint>

namespace Pellix {
namespace {

// Written as two selections rather than branches: on real pictures the outcome is not predictable.
inline int32_t twoThresholds(int32_t v, int32_t t1, int32_t t2, int32_t max) {
    const int32_t capped = v > t2 ? max : v;
    return v <= t1 ? 0 : capped;
}
inline uint8_t twoThresholds(int32_t v, int32_t t1, int32_t t2) {
    return static_cast<uint8_t>(twoThresholds(v, t1, t2, 255));
}

// The same rule on byte magnitudes, with t1 and t2 in every byte; V is a vector struct of
// framework/vec (Mmx included). Where comparisons give byte masks, one OR and one AND-NOT apply
// them; mask registers blend.
template <class V>
inline __attribute__((always_inline)) typename V::V twoThresholds(typename V::V v, typename V::V t1,
                                                                   typename V::V t2) {
    if constexpr (sizeof(typename V::M) == sizeof(typename V::V)) {
        return V::andnot(V::or_(v, V::gt_u8(v, t2)), V::le_u8(v, t1));
    } else {
        return V::select(V::le_u8(v, t1), V::zero(), V::select(V::gt_u8(v, t2), V::ones(), v));
    }
}

// The same on unsigned 16-bit magnitudes (any, above max too), with t1, t2 and max (the largest
// sample, 2^bits - 1) in every lane. A magnitude is kept only when it is at most t2, hence at most
// max, and so equal to itself ANDed with max.
template <class V>
inline __attribute__((always_inline)) typename V::V twoThresholds16(typename V::V v, typename V::V t1,
                                                                     typename V::V t2, typename V::V max) {
    if constexpr (sizeof(typename V::M) == sizeof(typename V::V)) {
        return V::andnot(V::and_(V::or_(v, V::gt_u16(v, t2)), max), V::le_u16(v, t1));
    } else {
        return V::select16(V::le_u16(v, t1), V::zero(), V::select16(V::gt_u16(v, t2), max, v));
    }
}

}  // namespace
}  // namespace Pellix
