// Byte lookups in 32-byte AVX2 vectors.
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

namespace {
struct Avx2Shuffles {
    static __m256i broadcast16(const uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static __m256i shuffle(__m256i t, __m256i x) { return _mm256_shuffle_epi8(t, x); }
    static __m256i blendTop(__m256i a, __m256i b, __m256i s) { return _mm256_blendv_epi8(a, b, s); }
};
using Lookup = SliceLookup<Avx2, Avx2Shuffles>;
}  // namespace

void lut_avx2(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    lutSimd<Avx2, Lookup>(ptr, pitch, width, height, table);
}

void lutFromSource_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                        int32_t height, const uint8_t* table) {
    lutFromSourceSimd<Avx2, Lookup>(dst, dstPitch, src, srcPitch, width, height, table);
}

}  // namespace Pellix

#endif  // PELLIX_X86
