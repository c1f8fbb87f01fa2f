// px_invert in 64-byte AVX-512 vectors, the ends of rows masked.
#include "filters/point/invert.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/invert_simd.h"

namespace Pellix {

void invert_avx512(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height) {
    invertSimd<Avx512>(ptr, pitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
