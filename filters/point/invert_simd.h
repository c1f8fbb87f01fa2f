// px_invert in vectors of any register width: max - x is x XOR max, on bytes (max 255) or on
// 16-bit samples. Include this only from instruction-set files, after the vector header.
#pragma once

#include "filters/point/invert.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

template <class V, class T>
inline void invertSimd(T* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits) {
    using Vec = typename V::V;
    const Vec max = sizeof(T) == 1 ? V::ones() : V::set1_16(static_cast<int16_t>(sampleMax(bits)));
    if (!pointRows<V, true>(ptr, pitch, width, height, [max](Vec d) { return V::xor_(d, max); }))
        invert_c(ptr, pitch, width, height, bits);
}

template <class V>
constexpr InvertVariantSet invertSet(CpuFlag flag) {
    return vectorSet<InvertKernels>(flag, {&invertSimd<V, uint8_t>}, {&invertSimd<V, uint16_t>});
}

}  // namespace
}  // namespace Pellix
