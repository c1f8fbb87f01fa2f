// px_merge in 16-byte SSE2 vectors.
#include "filters/point/merge.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/merge_simd.h"

namespace Pellix {

void merge_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                int32_t maskPitch, int32_t width, int32_t height) {
    mergeSimd<Sse2, WrappedBlend>(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
