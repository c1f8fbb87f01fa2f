// MMX forms of px_merge. Samples are widened to 16-bit lanes, where a * m + b * (256 - m) + 128
// stays below 65536: low-half multiplies and wrapping adds are exact, the logical shift by 8
// gives the result and the saturating pack never saturates. The 8-sample forms walk 64-sample
// blocks; integer SSE adds a prefetcht0 64 bytes ahead in all three rows at each block, 3DNow!
// turns the output row's hint into a prefetchw.
#include "filters/point/merge.h"
#include "framework/rows_mmx.h"

#if PELLIX_X86

namespace Pellix {

namespace {
constexpr intptr_t kPrefetchAhead = 64;

// Four samples per operand, already in 16-bit lanes.
inline __attribute__((always_inline)) __m64 blendWords(__m64 a, __m64 b, __m64 m) {
    const __m64 inverse = _mm_sub_pi16(_mm_set1_pi16(256), m);
    const __m64 sum = _mm_add_pi16(_mm_add_pi16(_mm_mullo_pi16(a, m), _mm_mullo_pi16(b, inverse)),
                                   _mm_set1_pi16(128));
    return _mm_srli_pi16(sum, 8);
}

inline __attribute__((always_inline)) __m64 blendBytes(__m64 a, __m64 b, __m64 m) {
    const __m64 zero = _mm_setzero_si64();
    const __m64 low = blendWords(_mm_unpacklo_pi8(a, zero), _mm_unpacklo_pi8(b, zero), _mm_unpacklo_pi8(m, zero));
    const __m64 high = blendWords(_mm_unpackhi_pi8(a, zero), _mm_unpackhi_pi8(b, zero), _mm_unpackhi_pi8(m, zero));
    return _mm_packs_pu16(low, high);
}

template <class Prefetch>
inline __attribute__((always_inline)) void mergeRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                     int32_t srcPitch, const uint8_t* mask, int32_t maskPitch,
                                                     int32_t width, int32_t height) {
    combineRows<Prefetch>(
        dst, dstPitch, src, srcPitch, mask, maskPitch, width, height,
        [](__m64 a, __m64 b, __m64 m) { return blendBytes(a, b, m); }, kPrefetchAhead);
}
}  // namespace

// Each row from its right end to its left end, 4 samples per step; the width is a multiple of 4.
__attribute__((target("mmx"))) void merge4_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                               int32_t srcPitch, const uint8_t* mask, int32_t maskPitch,
                                               int32_t width, int32_t height, int32_t) {
    const __m64 zero = _mm_setzero_si64();
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch, mask += maskPitch)
        for (int32_t c = width - 4; c >= 0; c -= 4) {
            const __m64 blended = blendWords(_mm_unpacklo_pi8(load4(dst + c), zero),
                                             _mm_unpacklo_pi8(load4(src + c), zero),
                                             _mm_unpacklo_pi8(load4(mask + c), zero));
            store4(dst + c, _mm_packs_pu16(blended, zero));
        }
}

__attribute__((target("mmx"))) void merge_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                                              const uint8_t* mask, int32_t maskPitch, int32_t width,
                                              int32_t height, int32_t) {
    mergeRows<NoPrefetch>(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height);
}
__attribute__((target("mmx,sse"))) void merge_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                   int32_t srcPitch, const uint8_t* mask, int32_t maskPitch,
                                                   int32_t width, int32_t height, int32_t) {
    mergeRows<PrefetchT0>(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height);
}
__attribute__((target("mmx,sse,prfchw"))) void merge_3dnow(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                           int32_t srcPitch, const uint8_t* mask,
                                                           int32_t maskPitch, int32_t width, int32_t height,
                                                           int32_t) {
    mergeRows<PrefetchW>(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
