// px_binarize in 16-byte SSE2 vectors.
#include "filters/point/binarize.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/binarize_simd.h"

namespace Pellix {

template <bool Upper>
void binarize_sse2(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height) {
    binarizeSimd<Sse2, Upper>(ptr, pitch, threshold, width, height);
}
template void binarize_sse2<false>(uint8_t*, int32_t, int32_t, int32_t, int32_t);
template void binarize_sse2<true>(uint8_t*, int32_t, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
