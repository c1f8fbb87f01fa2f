// px_merge in 16-byte vectors with SSSE3, whose pmulhrsw gives the rounded blend.
#include "filters/point/merge.h"

#if PELLIX_X86
#include <tmmintrin.h>

#include "framework/vec/vec_sse2.h"
#include "filters/point/merge_simd.h"

namespace Pellix {

namespace {
struct Ssse3 : Sse2 {
    static V mulhrs_i16(V a, V b) { return _mm_mulhrs_epi16(a, b); }
};
}  // namespace

void merge_ssse3(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                 int32_t maskPitch, int32_t width, int32_t height) {
    mergeSimd<Ssse3, RoundedBlend>(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
