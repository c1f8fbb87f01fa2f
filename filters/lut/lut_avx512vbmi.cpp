// Byte lookups in 64-byte AVX-512 vectors with VBMI, the ends of rows masked: each permute
// looks 64 bytes up in two registers of 128 entries, and the top bit of the sample picks one of
// the two halves of the table.
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

namespace {
// The table in four registers; vpermi2b takes the low 7 bits of each sample.
struct PermuteLookup {
    __m512i quarters[4];
    explicit PermuteLookup(const uint8_t* table) {
        for (int k = 0; k < 4; ++k) quarters[k] = _mm512_loadu_si512(table + 64 * k);
    }
    __m512i operator()(__m512i x) const {
        const __m512i low = _mm512_permutex2var_epi8(quarters[0], x, quarters[1]);
        const __m512i high = _mm512_permutex2var_epi8(quarters[2], x, quarters[3]);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
    }
};
using Lookup = PermuteLookup;
}  // namespace

void lut_avx512vbmi(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    lutSimd<Avx512, Lookup>(ptr, pitch, width, height, table);
}

void lutFromSource_avx512vbmi(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                              int32_t height, const uint8_t* table) {
    lutFromSourceSimd<Avx512, Lookup>(dst, dstPitch, src, srcPitch, width, height, table);
}

}  // namespace Pellix

#endif  // PELLIX_X86
