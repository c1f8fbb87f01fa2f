// The morphology kernels with 16-byte vectors. SSE2 has no byte shuffle for the table of
// reciprocals, so the means divide in single precision instead: a sum of at most 2047 by a count
// of at most 8 is exact as a float, and a quotient that is not an integer lies at least 1/8 below
// the next one, far more than a float's rounding, so truncating it gives the integer mean.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_sse2.h"

namespace Pellix {

namespace {

struct FloatMean {
    __m128i operator()(__m128i even, __m128i odd, __m128i others) const {
        // n = 8 - others; no member: a sum of 0 by 1.
        const __m128i n = _mm_max_epu8(_mm_sub_epi8(_mm_set1_epi8(8), others), _mm_set1_epi8(1));
        const __m128i evenMean = divide(even, _mm_and_si128(n, _mm_set1_epi16(0x00FF)));
        const __m128i oddMean = divide(odd, _mm_srli_epi16(n, 8));
        return _mm_or_si128(evenMean, _mm_slli_epi16(oddMean, 8));
    }
    // 16-bit lanes s / n, both non-negative.
    static __m128i divide(__m128i s, __m128i n) {
        const __m128i z = _mm_setzero_si128();
        const __m128i lo = _mm_cvttps_epi32(
            _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(s, z)), _mm_cvtepi32_ps(_mm_unpacklo_epi16(n, z))));
        const __m128i hi = _mm_cvttps_epi32(
            _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(s, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(n, z))));
        return _mm_packs_epi32(lo, hi);
    }
};

}  // namespace

extern const MorphologyVariants kMorphologySse2 = morphologyVariants<Sse2, FloatMean>();

}  // namespace Pellix

#endif  // PELLIX_X86
