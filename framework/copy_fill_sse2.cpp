// The plane fill and copy in 16-byte SSE2 vectors.
#include "framework/copy_fill.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "framework/copy_fill_simd.h"

namespace Pellix {

void fillPlane_sse2(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    fillSimd<Sse2>(dst, pitch, width, height, value);
}

void copyPlane_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                    int32_t height) {
    copySimd<Sse2>(dst, dstPitch, src, srcPitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
