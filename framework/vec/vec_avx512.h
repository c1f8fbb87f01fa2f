// 64-byte vectors with AVX-512 F, BW and VL, the same operations as Sse2 (vec_sse2.h), with
// comparisons giving mask registers. Include this only from files built for AVX-512 (named
// *_avx512.cpp or *_avx512vbmi.cpp). Built with PELLIX_EMULATE_AVX512, the same code runs on
// a portable emulation of the instructions, so that a machine without AVX-512 can test it.
#pragma once

#if defined(PELLIX_EMULATE_AVX512)
#include "framework/vec/avx512_emulation.h"
#else
#include <immintrin.h>
#endif

#include <cstdint>

namespace Pellix {
namespace {

#if defined(PELLIX_EMULATE_AVX512)
using Avx512Mask = Avx512Emulation::Mask;
#else
using Avx512Mask = __mmask64;
#endif

struct Avx512 {
    using V = __m512i;
    using M = Avx512Mask;
    static constexpr int kBytes = 64;
    static constexpr const char* kName = "avx512";
    static constexpr bool kMasked = true;  // loadPartial/storePartial below

    static V load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V load(const uint16_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint16_t* p, V v) { _mm512_storeu_si512(p, v); }
    // The first n bytes (0 <= n <= 64); the others read as zero and are never touched, so a
    // partial vector at the end of a row reads and writes nothing past it.
    static M firstBytes(int n) { return n >= 64 ? ~M(0) : (M(1) << n) - 1; }
    static V loadPartial(const uint8_t* p, int n) { return _mm512_maskz_loadu_epi8(firstBytes(n), p); }
    static void storePartial(uint8_t* p, V v, int n) { _mm512_mask_storeu_epi8(p, firstBytes(n), v); }
    static V zero() { return _mm512_setzero_si512(); }
    static V ones() { return _mm512_set1_epi32(-1); }
    static V set1(uint8_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
    static V set1_16(int16_t x) { return _mm512_set1_epi16(x); }
    static V set1_32(int32_t x) { return _mm512_set1_epi32(x); }

    static V and_(V a, V b) { return _mm512_and_si512(a, b); }
    static V or_(V a, V b) { return _mm512_or_si512(a, b); }
    static V xor_(V a, V b) { return _mm512_xor_si512(a, b); }
    // The zero-masking form: GCC 12 reports the plain one as reading an undefined vector.
    static V andnot(V a, V b) { return _mm512_maskz_andnot_epi64(0xFF, b, a); }

    static V max_u8(V a, V b) { return _mm512_max_epu8(a, b); }
    static V min_u8(V a, V b) { return _mm512_min_epu8(a, b); }
    static V adds_u8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V subs_u8(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V avg_u8(V a, V b) { return _mm512_avg_epu8(a, b); }
    static V absdiff_u8(V a, V b) { return _mm512_or_si512(_mm512_subs_epu8(a, b), _mm512_subs_epu8(b, a)); }
    static V add_8(V a, V b) { return _mm512_add_epi8(a, b); }
    static V sub_8(V a, V b) { return _mm512_sub_epi8(a, b); }
    static M eq_8(V a, V b) { return _mm512_cmpeq_epi8_mask(a, b); }
    static M gt_u8(V a, V b) { return _mm512_cmpgt_epu8_mask(a, b); }
    static M le_u8(V a, V b) { return _mm512_cmple_epu8_mask(a, b); }
    static V select(M m, V a, V b) { return _mm512_mask_blend_epi8(m, b, a); }
    static V maskToBytes(M m) { return _mm512_movm_epi8(m); }
    static V signSelect(V a, V b, V s) { return _mm512_mask_blend_epi8(_mm512_movepi8_mask(s), a, b); }  // as Sse2's
    static bool anyNonZero(V v) { return _mm512_test_epi8_mask(v, v) != 0; }
    static uint64_t toBits(M m) { return m; }
    static V fromBits(uint64_t bits) { return _mm512_movm_epi8(bits); }

    // As Sse2's, across the four 16-byte lanes: the bytes that cross between them come from the
    // neighbouring lane, moved there by a shift of whole 64-bit elements (the zero-masking form,
    // which GCC 12 does not report as reading an undefined vector).
    template <int N = 1>
    static V shiftInFirst(V a) {
        const V shifted = _mm512_alignr_epi8(a, _mm512_maskz_alignr_epi64(0xFF, a, zero(), 6), 16 - N);
        return _mm512_mask_blend_epi8((__mmask64(1) << N) - 1, shifted, a);
    }
    template <int N = 1>
    static V shiftInLast(V a) {
        const V shifted = _mm512_alignr_epi8(_mm512_maskz_alignr_epi64(0xFF, zero(), a, 2), a, N);
        return _mm512_mask_blend_epi8(((__mmask64(1) << N) - 1) << (64 - N), shifted, a);
    }
    template <int N = 1>
    static V shiftInPrevious(V prev, V cur) {
        return _mm512_alignr_epi8(cur, _mm512_maskz_alignr_epi64(0xFF, cur, prev, 6), 16 - N);
    }
    template <int N = 1>
    static V shiftInNext(V cur, V next) {
        return _mm512_alignr_epi8(_mm512_maskz_alignr_epi64(0xFF, next, cur, 2), cur, N);
    }
    // As Avx2's.
    static V broadcast16(const uint8_t* table) {
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    }
    static V lookup16(V table, V index) { return _mm512_shuffle_epi8(table, index); }

    static V widenLo(V a) { return _mm512_unpacklo_epi8(a, zero()); }
    static V widenHi(V a) { return _mm512_unpackhi_epi8(a, zero()); }
    static V interleaveLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V interleaveHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V pack16(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
    // Through a masked 64-byte load and a cast, so that the emulated build needs no 256-bit type.
    static V load8to16(const uint8_t* p) {
        return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(_mm512_maskz_loadu_epi8(0xFFFFFFFFull, p)));
    }
    static V load8to32(const uint8_t* p) {
        return _mm512_cvtepu8_epi32(_mm512_castsi512_si128(_mm512_maskz_loadu_epi8(0xFFFFull, p)));
    }
    static V packOrdered16(V lo, V hi) {
        return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(lo, hi));
    }
    static V packOrdered32(V a, V b, V c, V d) {
        const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(a, b), _mm512_packs_epi32(c, d));
        return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15),
                                        bytes);
    }
    static V widenMaskLo(V m) { return _mm512_unpacklo_epi8(m, m); }
    static V widenMaskHi(V m) { return _mm512_unpackhi_epi8(m, m); }
    static V widenLo_i16(V a) { return _mm512_unpacklo_epi16(a, _mm512_srai_epi16(a, 15)); }
    static V widenHi_i16(V a) { return _mm512_unpackhi_epi16(a, _mm512_srai_epi16(a, 15)); }

    static V add_16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub_16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V adds_i16(V a, V b) { return _mm512_adds_epi16(a, b); }
    static V subs_i16(V a, V b) { return _mm512_subs_epi16(a, b); }
    static V mullo_16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V mulhi_u16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V mulhi_i16(V a, V b) { return _mm512_mulhi_epi16(a, b); }
    static V mulhrs_i16(V a, V b) { return _mm512_mulhrs_epi16(a, b); }
    static V madd_i16(V a, V b) { return _mm512_madd_epi16(a, b); }
    static V maddubs_16(V a, V b) { return _mm512_maddubs_epi16(a, b); }
    static V max_i16(V a, V b) { return _mm512_max_epi16(a, b); }
    static V min_i16(V a, V b) { return _mm512_min_epi16(a, b); }
    static V abs_i16(V a) { return _mm512_abs_epi16(a); }
    static M gt_i16(V a, V b) { return _mm512_cmpgt_epi16_mask(a, b); }
    static M eq_16(V a, V b) { return _mm512_cmpeq_epi16_mask(a, b); }  // one bit per lane
    // As Sse2's, within each 16-byte lane.
    static V subs_u16(V a, V b) { return _mm512_subs_epu16(a, b); }
    static V adds_u16(V a, V b) { return _mm512_adds_epu16(a, b); }
    static V min_u16(V a, V b) { return _mm512_min_epu16(a, b); }
    static V max_u16(V a, V b) { return _mm512_max_epu16(a, b); }
    // Comparisons of 16-bit lanes give one mask bit per lane (bit i for lane i).
    static M le_u16(V a, V b) { return _mm512_cmple_epu16_mask(a, b); }
    static M gt_u16(V a, V b) { return static_cast<__mmask32>(~_mm512_cmple_epu16_mask(a, b)); }
    static V select16(M m, V a, V b) { return _mm512_mask_blend_epi16(static_cast<__mmask32>(m), b, a); }
    // As Sse2's: one masked addition.
    static V addWhere16(M m, V a, V b) { return _mm512_mask_add_epi16(a, static_cast<__mmask32>(m), a, b); }
    static V maskToWords(M m) { return _mm512_movm_epi16(static_cast<__mmask32>(m)); }
    // (1 - a)+ is 1 exactly where a is 0; negated, 0xFFFF there (no mask register to convert).
    static V zeroWords(V a) { return _mm512_sub_epi16(zero(), _mm512_subs_epu16(_mm512_set1_epi16(1), a)); }
    static V absdiff_u16(V a, V b) { return _mm512_or_si512(_mm512_subs_epu16(a, b), _mm512_subs_epu16(b, a)); }
    // The mask of a 16-bit comparison holds one bit per word already.
    static uint64_t toBits16(M m) { return m & 0xFFFFFFFFu; }
    static V fromBits16(uint64_t bits) { return _mm512_movm_epi16(static_cast<__mmask32>(bits)); }
    static V load16to32(const uint8_t* p) {
        return _mm512_cvtepu16_epi32(_mm512_castsi512_si256(_mm512_maskz_loadu_epi8(0xFFFFFFFFull, p)));
    }
    static V packOrderedU16(V a, V b) {
        return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packus_i32(a, b));
    }
    static V interleaveLo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V interleaveHi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static V srl_32(V a, int n) { return _mm512_srl_epi32(a, _mm_cvtsi32_si128(n)); }
    static V sll_32(V a, int n) { return _mm512_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static V sra_32(V a, int n) { return _mm512_sra_epi32(a, _mm_cvtsi32_si128(n)); }
    template <int N> static V srli_16(V a) { return _mm512_srli_epi16(a, N); }
    template <int N> static V srai_16(V a) { return _mm512_srai_epi16(a, N); }
    template <int N> static V slli_16(V a) { return _mm512_slli_epi16(a, N); }
    static V srl_16(V a, int n) { return _mm512_srl_epi16(a, _mm_cvtsi32_si128(n)); }
    static V sll_16(V a, int n) { return _mm512_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static V packs_i32(V lo, V hi) { return _mm512_packs_epi32(lo, hi); }

    static V add_32(V a, V b) { return _mm512_add_epi32(a, b); }
    static V sub_32(V a, V b) { return _mm512_sub_epi32(a, b); }
    static V zeroDwords(V a) { return _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(a, zero()), ones()); }
    static V max_i32(V a, V b) { return _mm512_max_epi32(a, b); }
    static V min_i32(V a, V b) { return _mm512_min_epi32(a, b); }
    static V abs_i32(V a) { return _mm512_abs_epi32(a); }
    static V packus_i32(V lo, V hi) { return _mm512_packus_epi32(lo, hi); }  // as Sse2's
    // As Sse2's, eight lanes at a time (the zero-masking extraction, as in andnot).
    static V divTrunc_i32(V a, V b) {
        auto part = [](__m256i x, __m256i y) {
            return _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(x), _mm512_cvtepi32_pd(y)));
        };
        const __m256i lo = part(_mm512_castsi512_si256(a), _mm512_castsi512_si256(b));
        const __m256i hi = part(_mm512_maskz_extracti64x4_epi64(0xF, a, 1), _mm512_maskz_extracti64x4_epi64(0xF, b, 1));
        return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
    }
    static V widenLo_16(V a) { return _mm512_unpacklo_epi16(a, zero()); }
    static V widenHi_16(V a) { return _mm512_unpackhi_epi16(a, zero()); }
    static V mullo_32(V a, V b) { return _mm512_mullo_epi32(a, b); }
    static V mulEven_u32(V a, V b) { return _mm512_mul_epu32(a, b); }
    static V srl_64(V a, int n) { return _mm512_srl_epi64(a, _mm_cvtsi32_si128(n)); }
    static V add_64(V a, V b) { return _mm512_add_epi64(a, b); }
    template <int N> static V srai_32(V a) { return _mm512_srai_epi32(a, N); }
    template <int N> static V srli_32(V a) { return _mm512_srli_epi32(a, N); }
    template <int N> static V slli_32(V a) { return _mm512_slli_epi32(a, N); }
    template <int N> static V srli_64(V a) { return _mm512_srli_epi64(a, N); }
    template <int N> static V slli_64(V a) { return _mm512_slli_epi64(a, N); }

    using F = __m512;
    // The zero-masking forms, which GCC 12 does not report as reading an undefined vector.
    static F toFloat(V a) { return _mm512_maskz_cvtepi32_ps(0xFFFF, a); }
    static V truncate(F a) { return _mm512_maskz_cvttps_epi32(0xFFFF, a); }
    static F div_f32(F a, F b) { return _mm512_div_ps(a, b); }
    static F mul_f32(F a, F b) { return _mm512_mul_ps(a, b); }
    // As Avx2's, with sixteen floats.
    static F loadFloats(const float* p) { return _mm512_loadu_ps(p); }
    static F lookup_f32(F table, V index) { return _mm512_permutexvar_ps(index, table); }

    static V sad_u8(V a, V b) { return _mm512_sad_epu8(a, b); }
    // Through memory: GCC 12 reports the extracting and shuffling intrinsics (and so its own
    // _mm512_reduce_add_epi64) as reading an uninitialised value.
    static uint64_t sumLanes64(V v) {
        alignas(64) uint64_t lanes[8];
        _mm512_store_si512(lanes, v);
        return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
    }

    // Entries table[index] of the 32-bit indices, each in the low half of its lane. The gather
    // reads 32 bits, the entry after too: a table needs one entry beyond its last index.
    static V gather16(const uint16_t* table, V index) {
        return _mm512_and_si512(_mm512_i32gather_epi32(index, table, 2), _mm512_set1_epi32(0xFFFF));
    }
    static V packus_32(V lo, V hi) { return _mm512_packus_epi32(lo, hi); }
};

// Eight doubles per vector as the real convolution takes them: 4 * kLanes bytes (or 16-bit
// samples) widened to doubles, and 4 * kLanes doubles of 0 to 255.5 (65535.5) truncated into bytes
// (words).
struct Avx512Double {
    using D = __m512d;
    static constexpr int kLanes = 8;
    static D set1(double x) { return _mm512_set1_pd(x); }
    static D zero() { return _mm512_setzero_pd(); }
    static D load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, D a) { _mm512_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D div(D a, D b) { return _mm512_div_pd(a, b); }
    static D max(D a, D b) { return _mm512_max_pd(a, b); }
    static D min(D a, D b) { return _mm512_min_pd(a, b); }
    static D toFloat(D a) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(a)); }
    static void bytes4(const uint8_t* p, double* out) {
        doubles4(out, [p](int i) { return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i * kLanes))); });
    }
    static void words4(const uint16_t* p, double* out) {
        doubles4(out, [p](int i) { return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * kLanes))); });
    }
    static void store4(uint8_t* p, D a, D b, D c, D d) {
        const __m256i ab = _mm256_packs_epi32(_mm512_cvttpd_epi32(a), _mm512_cvttpd_epi32(b));
        const __m256i cd = _mm256_packs_epi32(_mm512_cvttpd_epi32(c), _mm512_cvttpd_epi32(d));
        // The packs interleave the 128-bit halves: groups of four a, b, c, d of each half.
        const __m256i bytes = _mm256_packus_epi16(ab, cd);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
    // The pack works within each 16-byte lane: groups of four a, b (c, d) of each half.
    static void storeWords4(uint16_t* p, D a, D b, D c, D d) {
        const __m256i ab = _mm256_packus_epi32(_mm512_cvttpd_epi32(a), _mm512_cvttpd_epi32(b));
        const __m256i cd = _mm256_packus_epi32(_mm512_cvttpd_epi32(c), _mm512_cvttpd_epi32(d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(ab, 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm256_permute4x64_epi64(cd, 0xD8));
    }

private:
    // Four vectors of doubles from widen(i), the 32-bit lanes of the i-th kLanes samples.
    template <class Widen>
    static void doubles4(double* out, Widen widen) {
        for (int i = 0; i < 4; ++i) store(out + i * kLanes, _mm512_cvtepi32_pd(widen(i)));
    }
};

}  // namespace
}  // namespace Pellix
