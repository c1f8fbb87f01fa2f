// px_invert in vectors of any register width. Include this only from instruction-set files,
// after the vector header.
#pragma once

#include "filters/point/invert.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

template <class V>
inline void invertSimd(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits) {
    const typename V::V ones = V::ones();
    if (!pointRows<V, true>(ptr, pitch, width, height, [ones](typename V::V d) { return V::xor_(d, ones); }))
        invert_c(ptr, pitch, width, height, bits);
}

template <class V>
constexpr InvertVariantSet invertSet(CpuFlag flag) {
    return vectorSet<InvertKernels>(flag, {&invertSimd<V>});
}

}  // namespace
}  // namespace Pellix
