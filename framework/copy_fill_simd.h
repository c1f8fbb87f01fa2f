// The vector forms of the plane fill and copy for any register width, over the rows of the
// rectangle only. Include this only from instruction-set files, after the vector header.
#pragma once

#include "framework/copy_fill.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

template <class V>
inline void fillSimd(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    const typename V::V v = V::set1(static_cast<uint8_t>(value));
    if (!pointRows<V, false>(dst, pitch, width, height, [v](typename V::V) { return v; }))
        fillPlane_c(dst, pitch, width, height, value);
}

template <class V>
inline void copySimd(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                     int32_t height) {
    if (!pointRows<V, false>(dst, dstPitch, width, height, [](typename V::V, typename V::V s) { return s; },
                             SourceRows{src, srcPitch}))
        copyPlane_c(dst, dstPitch, src, srcPitch, width, height);
}

template <class V>
constexpr CopyFillVariantSet copyFillSet(CpuFlag flag) {
    return vectorSet<CopyFillKernels>(flag, {&fillSimd<V>, &copySimd<V>});
}

}  // namespace
}  // namespace Pellix
