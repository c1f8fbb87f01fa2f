// px_invert in 16-byte SSE2 vectors.
#include "filters/point/invert.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/invert_simd.h"

namespace Pellix {

void invert_sse2(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height) {
    invertSimd<Sse2>(ptr, pitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
