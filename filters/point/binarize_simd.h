// px_binarize in vectors of any register width: an unsigned comparison with the threshold over
// the whole range, on bytes or on 16-bit samples. x <= t exactly where the saturating x - t is
// 0. Include this only from instruction-set files, after the vector header.
#pragma once

#include "filters/point/binarize.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

template <class V, class T, bool Upper>
inline void binarizeSimd(T* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height, int32_t bits) {
    using Vec = typename V::V;
    bool done;
    if constexpr (sizeof(T) == 1) {
        const Vec t = V::set1(static_cast<uint8_t>(threshold));
        auto op = [t](Vec x) { return V::maskToBytes(Upper ? V::le_u8(x, t) : V::gt_u8(x, t)); };
        done = pointRows<V, true>(ptr, pitch, width, height, op);
    } else {
        const Vec t = V::set1_16(static_cast<int16_t>(threshold));
        const Vec max = V::set1_16(static_cast<int16_t>(sampleMax(bits)));
        auto op = [t, max](Vec x) {
            const Vec atMost = V::zeroWords(V::subs_u16(x, t));
            return Upper ? V::and_(atMost, max) : V::andnot(max, atMost);
        };
        done = pointRows<V, true>(ptr, pitch, width, height, op);
    }
    if (!done) binarize_c<T, Upper>(ptr, pitch, threshold, width, height, bits);
}

template <class V>
constexpr BinarizeVariantSet binarizeSet(CpuFlag flag) {
    return vectorSet<BinarizeKernels>(flag, {{&binarizeSimd<V, uint8_t, false>, &binarizeSimd<V, uint8_t, true>}},
                                      {{&binarizeSimd<V, uint16_t, false>, &binarizeSimd<V, uint16_t, true>}});
}

}  // namespace
}  // namespace Pellix
