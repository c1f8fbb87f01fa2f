// Integer-SSE forms of the square px_expand and px_inpand: the vector kernel over 8-byte MMX
// registers, whose packed byte maximum and minimum are integer-SSE instructions.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_mmx.h"

namespace Pellix {

template <class Op>
void extreme_square_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t threshold,
                         const int32_t* coordinates, int32_t count, int32_t width, int32_t height) {
    morphology_simd::extremeVector<Mmx, Op, SquareWindow>(dst, dstPitch, src, srcPitch, threshold, coordinates, count,
                                                          width, height);
}

template void extreme_square_isse<Grow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t,
                                        int32_t, int32_t);
template void extreme_square_isse<Shrink>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                          int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
