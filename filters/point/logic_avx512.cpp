// px_logic in 64-byte AVX-512 vectors, the ends of rows masked, all six operators.
#include "filters/point/logic.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/logic_simd.h"

namespace Pellix {

template <class Op>
void logic_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height) {
    logicSimd<Avx512, Op>(dst, dstPitch, src, srcPitch, width, height);
}

template void logic_avx512<LogicAnd>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_avx512<LogicAndNot>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_avx512<LogicOr>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_avx512<LogicXor>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_avx512<LogicMin>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_avx512<LogicMax>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
