// Byte lookups in 64-byte AVX-512 vectors (BW), the ends of rows masked.
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

namespace {
struct Avx512Shuffles {
    // The masked form: GCC 12 warns about the undefined source of the plain one.
    static __m512i broadcast16(const uint8_t* p) {
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static __m512i shuffle(__m512i t, __m512i x) { return _mm512_shuffle_epi8(t, x); }
    static __m512i blendTop(__m512i a, __m512i b, __m512i s) {
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(s), a, b);
    }
};
using Lookup = SliceLookup<Avx512, Avx512Shuffles>;
}  // namespace

void lut_avx512(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    lutSimd<Avx512, Lookup>(ptr, pitch, width, height, table);
}

void lutFromSource_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                          int32_t height, const uint8_t* table) {
    lutFromSourceSimd<Avx512, Lookup>(dst, dstPitch, src, srcPitch, width, height, table);
}

}  // namespace Pellix

#endif  // PELLIX_X86
