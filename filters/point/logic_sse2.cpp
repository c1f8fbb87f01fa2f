// px_logic in 16-byte SSE2 vectors, all six operators.
#include "filters/point/logic.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/logic_simd.h"

namespace Pellix {

template <class Op>
void logic_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height) {
    logicSimd<Sse2, Op>(dst, dstPitch, src, srcPitch, width, height);
}

template void logic_sse2<LogicAnd>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_sse2<LogicAndNot>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_sse2<LogicOr>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_sse2<LogicXor>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_sse2<LogicMin>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_sse2<LogicMax>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
