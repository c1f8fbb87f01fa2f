// px_binarize in vectors of any register width: an unsigned comparison with the threshold over
// the whole 0..255 range. Include this only from instruction-set files, after the vector header.
#pragma once

#include "filters/point/binarize.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

template <class V, bool Upper>
inline void binarizeSimd(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height,
                         int32_t bits) {
    const typename V::V t = V::set1(static_cast<uint8_t>(threshold));
    auto op = [t](typename V::V x) { return V::maskToBytes(Upper ? V::le_u8(x, t) : V::gt_u8(x, t)); };
    if (!pointRows<V, true>(ptr, pitch, width, height, op))
        binarize_c<uint8_t, Upper>(ptr, pitch, threshold, width, height, bits);
}

template <class V>
constexpr BinarizeVariantSet binarizeSet(CpuFlag flag) {
    return vectorSet<BinarizeKernels>(flag, {{&binarizeSimd<V, false>, &binarizeSimd<V, true>}});
}

}  // namespace
}  // namespace Pellix
