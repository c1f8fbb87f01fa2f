// MMX forms of px_edge: the vector kernel over 8-byte MMX registers, with the custom detector's
// division as a shift (MMX has no unsigned high multiplication).
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/edge_simd.h"
#include "framework/vec/vec_mmx.h"

namespace Pellix {

template <EdgeDetector D>
void edge_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const Coefficients3x3* k,
              int32_t t1, int32_t t2, int32_t width, int32_t height) {
    edge_simd::edgeVector<Mmx, D, false>(dst, dstPitch, src, srcPitch, k, t1, t2, width, height);
}

template void edge_mmx<EdgeDetector::Sobel>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                            int32_t, int32_t, int32_t, int32_t);
template void edge_mmx<EdgeDetector::Roberts>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                              int32_t, int32_t, int32_t, int32_t);
template void edge_mmx<EdgeDetector::Laplace>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                              int32_t, int32_t, int32_t, int32_t);
template void edge_mmx<EdgeDetector::Custom>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                             int32_t, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
