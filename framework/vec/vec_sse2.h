// 16-byte vectors with SSE2: the operations the kernels share, so that one kernel template serves
// every register width (Sse2 here, Avx2 and Avx512 beside it). Include this only from files built
// for SSE2 or more (the x86-64 baseline). The struct lives in an unnamed namespace: every file
// that instantiates a kernel template with it gets its own copy, so code compiled for one
// instruction set is never shared with files compiled for another.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace Pellix {
namespace {

struct Sse2 {
    using V = __m128i;
    using M = __m128i;  // a comparison result: 0xFF in every byte (or lane) where true
    static constexpr int kBytes = 16;
    static constexpr const char* kName = "sse2";
    static constexpr bool kMasked = false;  // no loadPartial/storePartial

    static V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // The same at 16-bit samples (the sample type only moves the pointer).
    static V load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V zero() { return _mm_setzero_si128(); }
    static V ones() { return _mm_set1_epi32(-1); }
    static V set1(uint8_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
    static V set1_16(int16_t x) { return _mm_set1_epi16(x); }
    static V set1_32(int32_t x) { return _mm_set1_epi32(x); }

    // Bitwise.
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si128(b, a); }  // a & ~b

    // Unsigned bytes.
    static V max_u8(V a, V b) { return _mm_max_epu8(a, b); }
    static V min_u8(V a, V b) { return _mm_min_epu8(a, b); }
    static V adds_u8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V subs_u8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V avg_u8(V a, V b) { return _mm_avg_epu8(a, b); }  // (a + b + 1) >> 1
    static V absdiff_u8(V a, V b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
    static V add_8(V a, V b) { return _mm_add_epi8(a, b); }  // wrapping
    static V sub_8(V a, V b) { return _mm_sub_epi8(a, b); }
    static M eq_8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static M gt_u8(V a, V b) { return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(a, b), zero()), ones()); }
    static M le_u8(V a, V b) { return _mm_cmpeq_epi8(_mm_subs_epu8(a, b), zero()); }
    // Bytes of a where m is set, of b elsewhere (m from the comparisons above).
    static V select(M m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    static V maskToBytes(M m) { return m; }  // 0xFF where true, 0 elsewhere
    // Bytes of b where the sign bit of s's byte is set, of a elsewhere.
    static V signSelect(V a, V b, V s) { return select(_mm_cmplt_epi8(s, zero()), b, a); }
    static bool anyNonZero(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero())) != 0xFFFF; }
    // One bit per byte of a comparison result, byte 0 in bit 0; and back to 0xFF/0 bytes.
    static uint64_t toBits(M m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); }
    static V fromBits(uint64_t bits) {
        __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFF));
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
        v = _mm_unpacklo_epi32(v, v);  // byte i holds bits byte i / 8
        const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
    }

    // Samples of N bytes (1 or 2) moved by one place along the vector, the end left open
    // repeating its own sample: shiftInFirst gives sample i the sample i - 1 (sample 0 keeps its
    // own), shiftInLast sample i + 1 (the last keeps its own). They make the left and right
    // neighbours of a row's first and last samples when the row's end stands in for what lies
    // beyond it.
    template <int N = 1>
    static V shiftInFirst(V a) {
        return _mm_or_si128(_mm_slli_si128(a, N), _mm_and_si128(a, _mm_cvtsi32_si128(N == 1 ? 0xFF : 0xFFFF)));
    }
    template <int N = 1>
    static V shiftInLast(V a) {
        const __m128i top = _mm_slli_si128(_mm_cvtsi32_si128(N == 1 ? 0xFF : 0xFFFF), 16 - N);
        return _mm_or_si128(_mm_srli_si128(a, N), _mm_and_si128(a, top));
    }
    // The same along a row of vectors: sample i takes sample i - 1 of cur, sample 0 the last of
    // prev; or sample i + 1 of cur, the last sample the first of next.
    template <int N = 1>
    static V shiftInPrevious(V prev, V cur) { return _mm_or_si128(_mm_slli_si128(cur, N), _mm_srli_si128(prev, 16 - N)); }
    template <int N = 1>
    static V shiftInNext(V cur, V next) { return _mm_or_si128(_mm_srli_si128(cur, N), _mm_slli_si128(next, 16 - N)); }

    // Widening to 16-bit lanes and back: lo/hi are the low and high halves of each 16-byte lane,
    // and pack16 puts them back in place, saturating to 0..255.
    static V widenLo(V a) { return _mm_unpacklo_epi8(a, zero()); }
    static V widenHi(V a) { return _mm_unpackhi_epi8(a, zero()); }
    // The bytes of a and b alternating (a first), in the halves of widenLo/widenHi.
    static V interleaveLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V interleaveHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V pack16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    // In sample order across the whole vector: the next kBytes / 2 (kBytes / 4) samples at p as
    // 16-bit (32-bit) lanes, and lanes of 16 (32) bits back to bytes, saturating to 0..255.
    static V load8to16(const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero());
    }
    static V load8to32(const uint8_t* p) {
        int32_t four;
        __builtin_memcpy(&four, p, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero()), zero());
    }
    static V packOrdered16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V packOrdered32(V a, V b, V c, V d) { return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)); }
    // A byte mask (0 or 0xFF per byte) as 16-bit lane masks, in the halves of widenLo/widenHi.
    static V widenMaskLo(V m) { return _mm_unpacklo_epi8(m, m); }
    static V widenMaskHi(V m) { return _mm_unpackhi_epi8(m, m); }
    // Signed 16-bit lanes to 32-bit lanes, in the halves that packs_i32 puts back together.
    static V widenLo_i16(V a) { return _mm_unpacklo_epi16(a, _mm_srai_epi16(a, 15)); }
    static V widenHi_i16(V a) { return _mm_unpackhi_epi16(a, _mm_srai_epi16(a, 15)); }

    // 16-bit lanes.
    static V add_16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub_16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V adds_i16(V a, V b) { return _mm_adds_epi16(a, b); }
    static V subs_i16(V a, V b) { return _mm_subs_epi16(a, b); }
    static V mullo_16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhi_u16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V mulhi_i16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V madd_i16(V a, V b) { return _mm_madd_epi16(a, b); }  // pairs into 32-bit lanes
    static V max_i16(V a, V b) { return _mm_max_epi16(a, b); }
    static V min_i16(V a, V b) { return _mm_min_epi16(a, b); }
    static V abs_i16(V a) { return _mm_max_epi16(a, _mm_sub_epi16(zero(), a)); }
    static M gt_i16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static M eq_16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    // Unsigned 16-bit samples. SSE2 has no unsigned word minimum or maximum: a - (a - b)+ and
    // b + (a - b)+ are the same.
    static V subs_u16(V a, V b) { return _mm_subs_epu16(a, b); }
    static V adds_u16(V a, V b) { return _mm_adds_epu16(a, b); }
    static V min_u16(V a, V b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
    static V max_u16(V a, V b) { return _mm_add_epi16(b, _mm_subs_epu16(a, b)); }
    static V zeroWords(V a) { return _mm_cmpeq_epi16(a, zero()); }  // 0xFFFF where a's word is 0
    // Unsigned comparisons of 16-bit lanes (a <= b exactly where the saturating a - b is 0), the
    // 16-bit lanes of a where m is set and of b elsewhere, and a lane mask as 0xFFFF/0 words.
    static M le_u16(V a, V b) { return _mm_cmpeq_epi16(_mm_subs_epu16(a, b), zero()); }
    static M gt_u16(V a, V b) { return _mm_xor_si128(le_u16(a, b), ones()); }
    static V select16(M m, V a, V b) { return select(m, a, b); }
    // a + b in the 16-bit lanes where m is set, a elsewhere.
    static V addWhere16(M m, V a, V b) { return _mm_add_epi16(a, _mm_and_si128(m, b)); }
    static V maskToWords(M m) { return m; }
    static V absdiff_u16(V a, V b) { return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)); }
    // One bit per word of a comparison of 16-bit lanes (eq_16), word 0 in bit 0; and back to
    // 0xFFFF/0 words.
    static uint64_t toBits16(M m) { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(m, zero())) & 0xFF); }
    static V fromBits16(uint64_t bits) {
        const __m128i bit = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
        return _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(static_cast<int16_t>(bits & 0xFF)), bit), bit);
    }
    // In sample order across the whole vector: the next kBytes / 4 16-bit samples at p as 32-bit
    // lanes, and two vectors of signed 32-bit lanes back to 16-bit samples, saturating to 0..65535.
    static V load16to32(const uint8_t* p) {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero());
    }
    static V packOrderedU16(V a, V b) { return packus_i32(a, b); }  // one lane: in order already
    // The words of a and b alternating (a first): a 16-bit product's low and high words as 32-bit
    // lanes, in the halves of widenLo_16/widenHi_16.
    static V interleaveLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V interleaveHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V srl_32(V a, int n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(n)); }  // n known at run time
    static V sll_32(V a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static V sra_32(V a, int n) { return _mm_sra_epi32(a, _mm_cvtsi32_si128(n)); }
    template <int N> static V srli_16(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V srai_16(V a) { return _mm_srai_epi16(a, N); }
    template <int N> static V slli_16(V a) { return _mm_slli_epi16(a, N); }
    static V srl_16(V a, int n) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(n)); }  // n known at run time
    static V sll_16(V a, int n) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static V packs_i32(V lo, V hi) { return _mm_packs_epi32(lo, hi); }

    // 32-bit lanes.
    static V add_32(V a, V b) { return _mm_add_epi32(a, b); }
    static V sub_32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V zeroDwords(V a) { return _mm_cmpeq_epi32(a, zero()); }  // 0xFFFFFFFF where a's lane is 0
    // SSE2 has no signed 32-bit minimum, maximum or absolute value: a comparison and a selection,
    // and (a ^ s) - s with s the sign.
    static V max_i32(V a, V b) { return select(_mm_cmpgt_epi32(a, b), a, b); }
    static V min_i32(V a, V b) { return select(_mm_cmpgt_epi32(a, b), b, a); }
    static V abs_i32(V a) {
        const __m128i s = _mm_srai_epi32(a, 31);
        return _mm_sub_epi32(_mm_xor_si128(a, s), s);
    }
    // Signed 32-bit lanes to unsigned 16-bit ones, saturating to 0..65535, in the halves of
    // widenLo_16/widenHi_16 (SSE2 has only the signed pack: moved down by 2^15 and back).
    static V packus_i32(V lo, V hi) {
        const __m128i bias = _mm_set1_epi32(32768);
        return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)), _mm_set1_epi16(-32768));
    }
    // a / b of 32-bit lanes, truncated toward zero (b not 0), through double precision, which
    // holds every 32-bit integer and rounds no quotient of them across an integer.
    static V divTrunc_i32(V a, V b) {
        const __m128i lo = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(a), _mm_cvtepi32_pd(b)));
        const __m128i hi = _mm_cvttpd_epi32(
            _mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(a, 8)), _mm_cvtepi32_pd(_mm_srli_si128(b, 8))));
        return _mm_unpacklo_epi64(lo, hi);
    }
    // Low and high halves of the 16-bit lanes (within each 16-byte lane), zero-extended to 32 bits.
    static V widenLo_16(V a) { return _mm_unpacklo_epi16(a, zero()); }
    static V widenHi_16(V a) { return _mm_unpackhi_epi16(a, zero()); }
    // The low 32 bits of each 32-bit product (SSE2 has no such instruction: two 64-bit ones).
    static V mullo_32(V a, V b) {
        const __m128i even = _mm_mul_epu32(a, b);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    }
    // The 64-bit products of the even-numbered unsigned 32-bit lanes.
    static V mulEven_u32(V a, V b) { return _mm_mul_epu32(a, b); }
    static V srl_64(V a, int n) { return _mm_srl_epi64(a, _mm_cvtsi32_si128(n)); }  // n known at run time
    static V add_64(V a, V b) { return _mm_add_epi64(a, b); }
    template <int N> static V srai_32(V a) { return _mm_srai_epi32(a, N); }
    template <int N> static V srli_32(V a) { return _mm_srli_epi32(a, N); }
    template <int N> static V slli_32(V a) { return _mm_slli_epi32(a, N); }
    template <int N> static V srli_64(V a) { return _mm_srli_epi64(a, N); }
    template <int N> static V slli_64(V a) { return _mm_slli_epi64(a, N); }

    // Single precision, on the 32-bit lanes.
    using F = __m128;
    static F toFloat(V a) { return _mm_cvtepi32_ps(a); }
    static V truncate(F a) { return _mm_cvttps_epi32(a); }  // toward zero
    static F div_f32(F a, F b) { return _mm_div_ps(a, b); }
    static F mul_f32(F a, F b) { return _mm_mul_ps(a, b); }

    // Sums of absolute differences of each 8 bytes, in the low 16 bits of each 64-bit lane.
    static V sad_u8(V a, V b) { return _mm_sad_epu8(a, b); }
    static uint64_t sumLanes64(V v) {
        return static_cast<uint64_t>(_mm_cvtsi128_si64(v)) +
               static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    }
};

// Two doubles per vector as the real convolution takes them: 4 * kLanes bytes (or 16-bit samples)
// widened to doubles, and 4 * kLanes doubles of 0 to 255.5 (65535.5) truncated into bytes (words).
struct Sse2Double {
    using D = __m128d;
    static constexpr int kLanes = 2;
    static D set1(double x) { return _mm_set1_pd(x); }
    static D zero() { return _mm_setzero_pd(); }
    static D load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, D a) { _mm_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D div(D a, D b) { return _mm_div_pd(a, b); }
    static D max(D a, D b) { return _mm_max_pd(a, b); }
    static D min(D a, D b) { return _mm_min_pd(a, b); }
    static D toFloat(D a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
    static void bytes4(const uint8_t* p, double* out) {
        words8(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()), out);
    }
    static void words4(const uint16_t* p, double* out) {
        words8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), out);
    }
    static void store4(uint8_t* p, D a, D b, D c, D d) {
        const __m128i ab = _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b));
        const __m128i cd = _mm_unpacklo_epi64(_mm_cvttpd_epi32(c), _mm_cvttpd_epi32(d));
        const __m128i words = _mm_packs_epi32(ab, cd);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    }
    // 0..65535 less 32768 fits the signed pack; the top bit of each word is then put back.
    static void storeWords4(uint16_t* p, D a, D b, D c, D d) {
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i ab = _mm_sub_epi32(_mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b)), bias);
        const __m128i cd = _mm_sub_epi32(_mm_unpacklo_epi64(_mm_cvttpd_epi32(c), _mm_cvttpd_epi32(d)), bias);
        const __m128i words = _mm_xor_si128(_mm_packs_epi32(ab, cd), _mm_set1_epi16(static_cast<int16_t>(0x8000)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), words);
    }

private:
    // Eight unsigned 16-bit samples as doubles.
    static void words8(__m128i words, double* out) {
        const __m128i z = _mm_setzero_si128();
        const __m128i lo = _mm_unpacklo_epi16(words, z), hi = _mm_unpackhi_epi16(words, z);
        store(out, _mm_cvtepi32_pd(lo));
        store(out + 1 * kLanes, _mm_cvtepi32_pd(_mm_srli_si128(lo, 8)));
        store(out + 2 * kLanes, _mm_cvtepi32_pd(hi));
        store(out + 3 * kLanes, _mm_cvtepi32_pd(_mm_srli_si128(hi, 8)));
    }
};

}  // namespace
}  // namespace Pellix
