// The plane fill and copy in 32-byte AVX2 vectors.
#include "framework/copy_fill.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "framework/copy_fill_simd.h"

namespace Pellix {

void fillPlane_avx2(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    fillSimd<Avx2>(dst, pitch, width, height, value);
}

void copyPlane_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                    int32_t height) {
    copySimd<Avx2>(dst, dstPitch, src, srcPitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
