// Byte lookups in 16-byte vectors with SSSE3 (pshufb; without pblendvb the blends are bitwise).
#include "filters/lut/lut.h"

#if PELLIX_X86
#include <tmmintrin.h>

#include "framework/vec/vec_sse2.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

namespace {
struct Ssse3Shuffles {
    static __m128i broadcast16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static __m128i shuffle(__m128i t, __m128i x) { return _mm_shuffle_epi8(t, x); }
    static __m128i blendTop(__m128i a, __m128i b, __m128i s) {
        const __m128i m = _mm_cmplt_epi8(s, _mm_setzero_si128());
        return _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, a));
    }
};
using Lookup = SliceLookup<Sse2, Ssse3Shuffles>;
}  // namespace

void lut_ssse3(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    lutSimd<Sse2, Lookup>(ptr, pitch, width, height, table);
}

void lutFromSource_ssse3(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                         int32_t height, const uint8_t* table) {
    lutFromSourceSimd<Sse2, Lookup>(dst, dstPitch, src, srcPitch, width, height, table);
}

}  // namespace Pellix

#endif  // PELLIX_X86
