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
inline void fillSimd16(uint16_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    const typename V::V v = V::set1_16(static_cast<int16_t>(value));
    if (!pointRows<V, false>(dst, pitch, width, height, [v](typename V::V) { return v; }))
        fillPlane16_c(dst, pitch, width, height, value);
}

// The fill by sample type, for kernels written once for both.
template <class V>
inline void fillSimd(uint16_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    fillSimd16<V>(dst, pitch, width, height, value);
}

// A copy of samples is a copy of their bytes.
template <class V>
inline void copySimd16(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch, int32_t width,
                       int32_t height) {
    copySimd<V>(reinterpret_cast<uint8_t*>(dst), dstPitch, reinterpret_cast<const uint8_t*>(src), srcPitch, 2 * width,
                height);
}

template <class V>
constexpr CopyFillVariantSet copyFillSet(CpuFlag flag) {
    return vectorSet<CopyFillKernels>(flag, {&fillSimd<V>, &copySimd<V>}, {&fillSimd16<V>, &copySimd16<V>});
}

}  // namespace
}  // namespace Pellix
