// px_logic in vectors of any register width, each operator's vec(). Include this only from
// instruction-set files, after the vector header.
#pragma once

#include "filters/point/logic.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

template <class V, class Op>
inline void logicSimd(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                      int32_t height) {
    auto op = [](typename V::V d, typename V::V s) { return Op::template vec<V>(d, s); };
    if (!pointRows<V, true>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        logic_c<uint8_t, Op>(dst, dstPitch, src, srcPitch, width, height);
}

template <class V>
constexpr LogicVariantSet logicSet(CpuFlag flag) {
    return vectorSet<LogicKernels>(flag, {{&logicSimd<V, LogicAnd>, &logicSimd<V, LogicAndNot>, &logicSimd<V, LogicOr>,
                                           &logicSimd<V, LogicXor>, &logicSimd<V, LogicMin>, &logicSimd<V, LogicMax>}});
}

}  // namespace
}  // namespace Pellix
