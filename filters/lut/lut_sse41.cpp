// Byte lookups in 16-byte vectors with SSE4.1 (pshufb and pblendvb).
#include "filters/lut/lut.h"

#if PELLIX_X86
#include <smmintrin.h>

#include "framework/vec/vec_sse2.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

namespace {
struct Sse41Shuffles {
    static __m128i broadcast16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static __m128i shuffle(__m128i t, __m128i x) { return _mm_shuffle_epi8(t, x); }
    static __m128i blendTop(__m128i a, __m128i b, __m128i s) { return _mm_blendv_epi8(a, b, s); }
};
using Lookup = SliceLookup<Sse2, Sse41Shuffles>;
}  // namespace

void lut_sse41(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    lutSimd<Sse2, Lookup>(ptr, pitch, width, height, table);
}

void lutFromSource_sse41(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                         int32_t height, const uint8_t* table) {
    lutFromSourceSimd<Sse2, Lookup>(dst, dstPitch, src, srcPitch, width, height, table);
}

}  // namespace Pellix

#endif  // PELLIX_X86
