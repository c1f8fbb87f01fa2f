// px_merge in 64-byte AVX-512 vectors, the ends of rows masked.
#include "filters/point/merge.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/merge_simd.h"

namespace Pellix {

void merge_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                  int32_t maskPitch, int32_t width, int32_t height) {
    mergeSimd<Avx512, RoundedBlend>(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
