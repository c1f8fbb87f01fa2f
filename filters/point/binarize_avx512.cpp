// px_binarize in 64-byte AVX-512 vectors, the ends of rows masked.
#include "filters/point/binarize.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/binarize_simd.h"

namespace Pellix {

template <bool Upper>
void binarize_avx512(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height) {
    binarizeSimd<Avx512, Upper>(ptr, pitch, threshold, width, height);
}
template void binarize_avx512<false>(uint8_t*, int32_t, int32_t, int32_t, int32_t);
template void binarize_avx512<true>(uint8_t*, int32_t, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
