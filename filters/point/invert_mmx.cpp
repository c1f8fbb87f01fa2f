// MMX forms of px_invert: XOR with all ones, 8 samples per instruction. The integer-SSE level adds
// a prefetcht0 and the 3DNow! level a prefetchw, 320 bytes ahead at every 64-byte block.
#include "filters/point/invert.h"
#include "framework/rows_mmx.h"

#if PELLIX_X86

namespace Pellix {

namespace {
template <class Prefetch>
inline __attribute__((always_inline)) void invertRows(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height) {
    const __m64 ones = _mm_set1_pi32(-1);
    transformRows<Prefetch>(ptr, pitch, width, height, [ones](__m64 v) { return _mm_xor_si64(v, ones); }, 320);
}
}  // namespace

__attribute__((target("mmx"))) void invert_mmx(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height,
                                                int32_t) {
    invertRows<NoPrefetch>(ptr, pitch, width, height);
}
__attribute__((target("mmx,sse"))) void invert_isse(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height,
                                                     int32_t) {
    invertRows<PrefetchT0>(ptr, pitch, width, height);
}
__attribute__((target("mmx,prfchw"))) void invert_3dnow(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height,
                                                         int32_t) {
    invertRows<PrefetchW>(ptr, pitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
