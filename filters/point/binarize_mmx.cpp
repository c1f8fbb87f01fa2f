// MMX forms of px_binarize. The unsigned saturating difference x - t is zero exactly where
// x <= t, so one compare against zero gives the upper family's mask and its complement the
// lower family's, over the whole 0..255 range.
#include "filters/point/binarize.h"
#include "framework/rows_mmx.h"

#if PELLIX_X86

namespace Pellix {

namespace {
// Forced inline so that the row loop is built inside each caller, under that caller's target
// attribute; the helper itself names no instruction set.
template <bool Upper, class Prefetch>
inline __attribute__((always_inline)) void binarizeRows(uint8_t* ptr, int32_t pitch, int32_t threshold,
                                                        int32_t width, int32_t height) {
    // Only the low byte is kept. A threshold of 200 turns into a negative char, but its bits are
    // still 0xC8, which the unsigned subtraction reads as 200.
    const __m64 t = _mm_set1_pi8(static_cast<char>(threshold));
    const __m64 zero = _mm_setzero_si64();
    const __m64 ones = _mm_set1_pi32(-1);
    transformRows<Prefetch>(
        ptr, pitch, width, height,
        [=](__m64 v) {
            // With t = 100, v = 50 saturates to 0 and v = 100 gives 0, so both bytes become 0xFF;
            // v = 101 leaves 1 and becomes 0x00.
            const __m64 atMost = _mm_cmpeq_pi8(_mm_subs_pu8(v, t), zero);
            // MMX compares bytes for greater only as signed values, so x > t is had by flipping
            // the x <= t mask.
            return Upper ? atMost : _mm_xor_si64(atMost, ones);
        },
        320);
}
}  // namespace

// The last parameter is unused: samples are bytes here, so a 0xFF mask byte is already the largest
// sample.
template <bool Upper>
__attribute__((target("mmx"))) void binarize_mmx(uint8_t* p, int32_t pitch, int32_t t, int32_t w, int32_t h,
                                                 int32_t) {
    binarizeRows<Upper, NoPrefetch>(p, pitch, t, w, h);
}
template <bool Upper>
__attribute__((target("mmx,sse"))) void binarize_isse(uint8_t* p, int32_t pitch, int32_t t, int32_t w, int32_t h,
                                                      int32_t) {
    binarizeRows<Upper, PrefetchT0>(p, pitch, t, w, h);
}
template <bool Upper>
__attribute__((target("mmx,prfchw"))) void binarize_3dnow(uint8_t* p, int32_t pitch, int32_t t, int32_t w, int32_t h,
                                                          int32_t) {
    binarizeRows<Upper, PrefetchW>(p, pitch, t, w, h);
}

template void binarize_mmx<false>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_mmx<true>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_isse<false>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_isse<true>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_3dnow<false>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_3dnow<true>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
