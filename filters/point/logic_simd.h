// px_logic in vectors of any register width, each operator's vec(), on bytes or on 16-bit
// samples. Include this only from instruction-set files, after the vector header.
#pragma once

#include "filters/point/logic.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

template <class V, class T, class Op>
inline void logicSimd(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height) {
    auto op = [](typename V::V d, typename V::V s) { return Op::template vec<V, T>(d, s); };
    if (!pointRows<V, true>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        logic_c<T, Op>(dst, dstPitch, src, srcPitch, width, height);
}

template <class V, class T>
constexpr LogicKernels<T> logicKernelsOf() {
    return {{&logicSimd<V, T, LogicAnd>, &logicSimd<V, T, LogicAndNot>, &logicSimd<V, T, LogicOr>,
             &logicSimd<V, T, LogicXor>, &logicSimd<V, T, LogicMin>, &logicSimd<V, T, LogicMax>}};
}

template <class V>
constexpr LogicVariantSet logicSet(CpuFlag flag) {
    return vectorSet<LogicKernels>(flag, logicKernelsOf<V, uint8_t>(), logicKernelsOf<V, uint16_t>());
}

}  // namespace
}  // namespace Pellix
