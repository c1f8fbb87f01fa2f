// 32-byte vectors with AVX2, the same operations as Sse2 (vec_sse2.h). Include this only from
// files built for AVX2 (named *_avx2.cpp). Widening and packing work within each 16-byte lane,
// so widenLo/widenHi followed by pack16 restore the original order.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace Pellix {
namespace {

// Wraps AVX2 intrinsics as stateless static functions, so that vector code can be written against
// one set of names; Avx2Double below does the same for four doubles at a time. Data enters through
// a load, is widened where it needs headroom, worked on, packed back with saturation and stored.
// Comparisons return a vector whose lanes are all ones or all zeros, which the selects, the bit
// conversions and plain logic then take. Unpacks, packs and byte shuffles stay inside each 16-byte
// lane, so the functions with "Ordered" in their names add a permute to put the result in memory
// order.
struct Avx2 {
    using V = __m256i;
    using M = __m256i;
    static constexpr int kBytes = 32;
    static constexpr const char* kName = "avx2";
    static constexpr bool kMasked = false;  // no loadPartial/storePartial

    // Unaligned forms, so p needs no alignment, but the full 32 bytes are read or written, which
    // is 16 samples in the uint16_t overloads.
    static V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V ones() { return _mm256_set1_epi32(-1); }
    static V set1(uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
    static V set1_16(int16_t x) { return _mm256_set1_epi16(x); }
    static V set1_32(int32_t x) { return _mm256_set1_epi32(x); }

    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    // Computes a & ~b. The intrinsic complements its first operand, hence the swapped arguments: a
    // = 0xFF and b = 0x0F give 0xF0.
    static V andnot(V a, V b) { return _mm256_andnot_si256(b, a); }

    static V max_u8(V a, V b) { return _mm256_max_epu8(a, b); }
    static V min_u8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V adds_u8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V subs_u8(V a, V b) { return _mm256_subs_epu8(a, b); }
    // Rounds halves up, (a + b + 1) >> 1, so 1 and 2 give 2.
    static V avg_u8(V a, V b) { return _mm256_avg_epu8(a, b); }
    // One of the two saturating differences is zero in each byte, so the OR yields the other one:
    // for 10 and 14 it is 0 | 4 = 4.
    static V absdiff_u8(V a, V b) { return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a)); }
    static V add_8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V sub_8(V a, V b) { return _mm256_sub_epi8(a, b); }
    static M eq_8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    // AVX2 compares bytes for order only as signed values. The saturating difference is zero
    // exactly where a <= b, so testing it for zero and inverting gives the unsigned a > b.
    static M gt_u8(V a, V b) { return _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(a, b), zero()), ones()); }
    static M le_u8(V a, V b) { return _mm256_cmpeq_epi8(_mm256_subs_epu8(a, b), zero()); }
    // The blend takes its second operand where the top bit of a mask byte is set, so a goes second
    // to be chosen where m is true.
    static V select(M m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    static V maskToBytes(M m) { return m; }
    // The operand order is the reverse of select: b is taken where the top bit of s is set, a
    // elsewhere. The other seven bits of each byte of s are ignored.
    static V signSelect(V a, V b, V s) { return _mm256_blendv_epi8(a, b, s); }  // as Sse2's
    static bool anyNonZero(V v) { return !_mm256_testz_si256(v, v); }
    // The cast to 32 bits comes before the widening to 64. Without it a set byte 31 would make the
    // int negative, and sign extension would set bits 32 to 63 as well.
    static uint64_t toBits(M m) { return static_cast<uint32_t>(_mm256_movemask_epi8(m)); }
    // The inverse of toBits: byte i becomes 0xFF where bit i is set, otherwise 0. Bits 32 and up
    // are dropped.
    static V fromBits(uint64_t bits) {
        // Repeats each of the four mask bytes eight times. The shuffle cannot cross 16-byte lanes,
        // so the mask is first copied into every 32-bit element, which lets the upper lane find
        // bytes 2 and 3 in its own half.
        const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                                2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
        const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits & 0xFFFFFFFFu)), spread);
        // Gives each byte in a group of eight its own bit to test, lowest first. Byte 10, for
        // instance, holds mask byte 1 and tests 0x04, which is bit 10 of the input.
        const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
        return _mm256_cmpeq_epi8(_mm256_and_si256(v, bit), bit);
    }

    // As Sse2's, across the two 16-byte lanes: the byte that crosses between them comes from the
    // other lane through a lane swap.
    template <int N = 1>
    static V shiftInFirst(V a) {
        // The permute builds a vector with zeros in the low lane and a's low lane in the high one,
        // so the align moves all bytes up by N and leaves the first N zero.
        const V shifted = _mm256_alignr_epi8(a, _mm256_permute2x128_si256(a, a, 0x08), 16 - N);
        // Fills the zeroed start with a's own first N bytes: N = 1 gives a0, a0, a1 up to a30, and
        // N = 2 gives a0, a1, a0, a1, a2 and so on. The mask covers one or two bytes, so N must be
        // 1 or 2.
        return _mm256_or_si256(shifted, _mm256_and_si256(a, _mm256_setr_epi32(N == 1 ? 0xFF : 0xFFFF, 0, 0, 0, 0, 0, 0, 0)));
    }
    // The mirror of shiftInFirst: bytes move down by N and the last N bytes of a stay in place at
    // the end, so N = 1 gives a1 to a31, then a31 again. Here too N must be 1 or 2.
    template <int N = 1>
    static V shiftInLast(V a) {
        const V shifted = _mm256_alignr_epi8(_mm256_permute2x128_si256(a, a, 0x81), a, N);
        // Selects the last one or two bytes of the top 32-bit element, which are bytes 31, or 30
        // and 31, of the vector.
        const int top = static_cast<int>(N == 1 ? 0xFF000000u : 0xFFFF0000u);
        return _mm256_or_si256(shifted, _mm256_and_si256(a, _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, top)));
    }
    // Returns the last N bytes of prev followed by the first 32 - N of cur. The permute pairs
    // prev's high lane with cur's low lane, so each lane of cur has the 16 bytes that come before
    // it.
    template <int N = 1>
    static V shiftInPrevious(V prev, V cur) {
        return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 16 - N);
    }
    // Returns cur from byte N on, followed by the first N bytes of next. The permute supplies the
    // 16 bytes that come after each lane of cur.
    template <int N = 1>
    static V shiftInNext(V cur, V next) { return _mm256_alignr_epi8(_mm256_permute2x128_si256(cur, next, 0x21), cur, N); }
    // A 16-byte table in every 16-byte lane, and the lookup in it: byte i becomes the table's
    // byte at the low four bits of index byte i, or 0 where the index byte's top bit is set.
    static V broadcast16(const uint8_t* table) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    }
    static V lookup16(V table, V index) { return _mm256_shuffle_epi8(table, index); }

    // Zero-extends bytes 0 to 7 and 16 to 23, not the first sixteen; widenHi takes the remaining
    // ones.
    static V widenLo(V a) { return _mm256_unpacklo_epi8(a, zero()); }
    static V widenHi(V a) { return _mm256_unpackhi_epi8(a, zero()); }
    static V interleaveLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V interleaveHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    // Reads the words as signed and clamps them to 0 to 255. A word of 0x8000 or more counts as
    // negative and becomes 0, so unsigned sums must stay below that.
    static V pack16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    // Reads just 16 bytes and widens them in memory order across both lanes, so its results pair
    // with packOrdered16 rather than pack16.
    static V load8to16(const uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V load8to32(const uint8_t* p) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    // The pack leaves the 64-bit quarters as lo, hi, lo, hi; 0xD8 picks quarters 0, 2, 1, 3, which
    // puts all of lo before all of hi.
    static V packOrdered16(V lo, V hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8); }
    // Narrows 32 dwords to bytes in the order a, b, c, d, clamping twice: 70000 becomes 32767 and
    // then 255, while -5 ends as 0.
    static V packOrdered32(V a, V b, V c, V d) {
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        // After the packs each lane holds four bytes of a, b, c and d in turn. Taking the dwords
        // alternately from the lower and upper lane joins the two halves of each input.
        return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
    // Pairs each mask byte with itself so that 0xFF becomes 0xFFFF. Widening with zeros would give
    // 0x00FF, which is not a full word mask.
    static V widenMaskLo(V m) { return _mm256_unpacklo_epi8(m, m); }
    static V widenMaskHi(V m) { return _mm256_unpackhi_epi8(m, m); }
    // The arithmetic shift by 15 yields 0 or 0xFFFF, the upper half of the sign-extended 32-bit
    // value.
    static V widenLo_i16(V a) { return _mm256_unpacklo_epi16(a, _mm256_srai_epi16(a, 15)); }
    static V widenHi_i16(V a) { return _mm256_unpackhi_epi16(a, _mm256_srai_epi16(a, 15)); }

    static V add_16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub_16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V adds_i16(V a, V b) { return _mm256_adds_epi16(a, b); }
    static V subs_i16(V a, V b) { return _mm256_subs_epi16(a, b); }
    static V mullo_16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi_u16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V mulhi_i16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    // (a * b + 2^14) >> 15 in 16-bit lanes (SSSE3 and up; Sse2 has no such instruction).
    static V mulhrs_i16(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    static V madd_i16(V a, V b) { return _mm256_madd_epi16(a, b); }
    // Unsigned bytes of a times signed bytes of b, adjacent pairs added into 16-bit lanes (with
    // signed saturation).
    static V maddubs_16(V a, V b) { return _mm256_maddubs_epi16(a, b); }
    static V max_i16(V a, V b) { return _mm256_max_epi16(a, b); }
    static V min_i16(V a, V b) { return _mm256_min_epi16(a, b); }
    // -32768 has no positive counterpart and stays 0x8000, which is right only if read as
    // unsigned.
    static V abs_i16(V a) { return _mm256_abs_epi16(a); }
    static M gt_i16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static M eq_16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    // As Sse2's, within each 16-byte lane.
    static V subs_u16(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V adds_u16(V a, V b) { return _mm256_adds_epu16(a, b); }
    static V min_u16(V a, V b) { return _mm256_min_epu16(a, b); }
    static V max_u16(V a, V b) { return _mm256_max_epu16(a, b); }
    static V zeroWords(V a) { return _mm256_cmpeq_epi16(a, zero()); }
    static M le_u16(V a, V b) { return _mm256_cmpeq_epi16(_mm256_subs_epu16(a, b), zero()); }
    static M gt_u16(V a, V b) { return _mm256_xor_si256(le_u16(a, b), ones()); }
    static V select16(M m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    // The mask keeps b or turns it to zero in each lane, so m must be all ones or all zeros there.
    // The sum wraps on overflow.
    static V addWhere16(M m, V a, V b) { return _mm256_add_epi16(a, _mm256_and_si256(m, b)); }  // as Sse2's
    static V maskToWords(M m) { return m; }
    static V absdiff_u16(V a, V b) { return _mm256_or_si256(_mm256_subs_epu16(a, b), _mm256_subs_epu16(b, a)); }
    // As Sse2's: the pack works within each 16-byte lane, so the lanes' bits are put together.
    static uint64_t toBits16(M m) {
        // The signed pack keeps a true word (-1) as 0xFF, where an unsigned one would clamp it to
        // 0. With zero as second operand, words 0 to 7 land in bits 0 to 7 and words 8 to 15 in
        // bits 16 to 23.
        const uint32_t b = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(m, zero())));
        // Closes the gap between the lanes: word 8 arrives as bit 16 and moves to bit 8.
        return (b & 0xFF) | ((b >> 8) & 0xFF00);
    }
    // The inverse of toBits16: lane i tests bit i and becomes 0xFFFF if it is set. Comparing for
    // equality with the bit also works for lane 15, whose bit is the sign. Input bits from 16 up
    // are dropped.
    static V fromBits16(uint64_t bits) {
        const __m256i bit = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384,
                                              static_cast<int16_t>(0x8000));
        return _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_set1_epi16(static_cast<int16_t>(bits & 0xFFFF)), bit), bit);
    }
    static V load16to32(const uint8_t* p) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Clamps signed dwords to 0 to 65535, then reorders the quarters as packOrdered16 does.
    static V packOrderedU16(V a, V b) { return _mm256_permute4x64_epi64(packus_i32(a, b), 0xD8); }
    static V interleaveLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V interleaveHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    // The runtime-count shifts take n from the low 64 bits of a vector register, and one count
    // serves all lanes. A logical shift by the lane width or more gives 0; sra_32 then fills the
    // lane with the sign.
    static V srl_32(V a, int n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(n)); }
    static V sll_32(V a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static V sra_32(V a, int n) { return _mm256_sra_epi32(a, _mm_cvtsi32_si128(n)); }
    template <int N> static V srli_16(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V srai_16(V a) { return _mm256_srai_epi16(a, N); }
    template <int N> static V slli_16(V a) { return _mm256_slli_epi16(a, N); }
    static V srl_16(V a, int n) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(n)); }
    static V sll_16(V a, int n) { return _mm256_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static V packs_i32(V lo, V hi) { return _mm256_packs_epi32(lo, hi); }

    static V add_32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V sub_32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V zeroDwords(V a) { return _mm256_cmpeq_epi32(a, zero()); }
    static V max_i32(V a, V b) { return _mm256_max_epi32(a, b); }
    static V min_i32(V a, V b) { return _mm256_min_epi32(a, b); }
    static V abs_i32(V a) { return _mm256_abs_epi32(a); }
    static V packus_i32(V lo, V hi) { return _mm256_packus_epi32(lo, hi); }  // as Sse2's
    // Divides as doubles, which hold every 32-bit integer exactly, and truncates toward zero: -7 /
    // 2 gives -3. A zero divisor does not trap; that lane becomes 0x80000000, as does the
    // overflowing -2^31 / -1.
    static V divTrunc_i32(V a, V b) {  // as Sse2's
        const __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)),
                                                             _mm256_cvtepi32_pd(_mm256_castsi256_si128(b))));
        const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)),
                                                             _mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1))));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    static V widenLo_16(V a) { return _mm256_unpacklo_epi16(a, zero()); }
    static V widenHi_16(V a) { return _mm256_unpackhi_epi16(a, zero()); }
    static V mullo_32(V a, V b) { return _mm256_mullo_epi32(a, b); }
    // Multiplies dwords 0, 2, 4 and 6 into full 64-bit products and ignores the odd ones. To
    // multiply those, shift both inputs right by 32 with srl_64 or srli_64 first.
    static V mulEven_u32(V a, V b) { return _mm256_mul_epu32(a, b); }
    static V srl_64(V a, int n) { return _mm256_srl_epi64(a, _mm_cvtsi32_si128(n)); }
    static V add_64(V a, V b) { return _mm256_add_epi64(a, b); }
    template <int N> static V srai_32(V a) { return _mm256_srai_epi32(a, N); }
    template <int N> static V srli_32(V a) { return _mm256_srli_epi32(a, N); }
    template <int N> static V slli_32(V a) { return _mm256_slli_epi32(a, N); }
    template <int N> static V srli_64(V a) { return _mm256_srli_epi64(a, N); }
    template <int N> static V slli_64(V a) { return _mm256_slli_epi64(a, N); }

    using F = __m256;
    // A float has 24 significant bits, so integers beyond 2^24 in magnitude may be rounded.
    static F toFloat(V a) { return _mm256_cvtepi32_ps(a); }
    // Rounds toward zero; NaN and values outside the int32 range give 0x80000000.
    static V truncate(F a) { return _mm256_cvttps_epi32(a); }
    static F div_f32(F a, F b) { return _mm256_div_ps(a, b); }
    static F mul_f32(F a, F b) { return _mm256_mul_ps(a, b); }
    // A table of kBytes / 4 floats, and the lookup in it: lane i becomes the table's lane at
    // index lane i (0 to kBytes / 4 - 1), across the whole vector.
    static F loadFloats(const float* p) { return _mm256_loadu_ps(p); }
    static F lookup_f32(F table, V index) { return _mm256_permutevar8x32_ps(table, index); }

    // Adds the absolute differences of each eight adjacent bytes into a 64-bit lane, at most 8 *
    // 255 = 2040 per lane. sumLanes64 then gives the total for the vector.
    static V sad_u8(V a, V b) { return _mm256_sad_epu8(a, b); }
    static uint64_t sumLanes64(V v) {
        // Adds the upper 128 bits to the lower ones, leaving two partial sums that the return adds
        // together, modulo 2^64.
        const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        return static_cast<uint64_t>(_mm_cvtsi128_si64(s)) +
               static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
    }

    // Entries table[index] of the 32-bit indices, each in the low half of its lane. The gather
    // reads 32 bits, the entry after too: a table needs one entry beyond its last index.
    static V gather16(const uint16_t* table, V index) {
        // The scale of 2 turns an index into a byte offset for 16-bit entries. The entry after it
        // arrives in the upper half of the lane, and the mask clears it.
        return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 2),
                                _mm256_set1_epi32(0xFFFF));
    }
    static V packus_32(V lo, V hi) { return _mm256_packus_epi32(lo, hi); }
};

// Four doubles per vector as the real convolution takes them: 4 * kLanes bytes (or 16-bit samples)
// widened to doubles, and 4 * kLanes doubles of 0 to 255.5 (65535.5) truncated into bytes (words).
struct Avx2Double {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static D set1(double x) { return _mm256_set1_pd(x); }
    static D zero() { return _mm256_setzero_pd(); }
    static D load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D a) { _mm256_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    // If either input lane is NaN, the result is b's lane, in min as well, so swapping the
    // operands can change the result.
    static D max(D a, D b) { return _mm256_max_pd(a, b); }
    static D min(D a, D b) { return _mm256_min_pd(a, b); }
    // Rounds each value to float precision and returns it as a double again, so the type and lane
    // count stay the same.
    static D toFloat(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static void bytes4(const uint8_t* p, double* out) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The conversion widens just the low eight bytes of its source, so the upper eight are
        // shifted down for the second half.
        const __m256i lo = _mm256_cvtepu8_epi32(b), hi = _mm256_cvtepu8_epi32(_mm_srli_si128(b, 8));
        store(out, _mm256_cvtepi32_pd(_mm256_castsi256_si128(lo)));
        store(out + 1 * kLanes, _mm256_cvtepi32_pd(_mm256_extracti128_si256(lo, 1)));
        store(out + 2 * kLanes, _mm256_cvtepi32_pd(_mm256_castsi256_si128(hi)));
        store(out + 3 * kLanes, _mm256_cvtepi32_pd(_mm256_extracti128_si256(hi, 1)));
    }
    // Truncates, so 255.5 is stored as 255, and a caller that wants rounding must add 0.5
    // beforehand. These packs work on single 16-byte registers, so the order a, b, c, d comes out
    // without a permute.
    static void store4(uint8_t* p, D a, D b, D c, D d) {
        const __m128i ab = _mm_packs_epi32(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b));
        const __m128i cd = _mm_packs_epi32(_mm256_cvttpd_epi32(c), _mm256_cvttpd_epi32(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(ab, cd));
    }
    static void words4(const uint16_t* p, double* out) {
        // Each pass widens eight samples: the first fills out[0] to out[7], the second out[8] to
        // out[15].
        for (int i = 0; i < 2; ++i) {
            const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * i)));
            store(out + 2 * i * kLanes, _mm256_cvtepi32_pd(_mm256_castsi256_si128(w)));
            store(out + (2 * i + 1) * kLanes, _mm256_cvtepi32_pd(_mm256_extracti128_si256(w, 1)));
        }
    }
    // The unsigned pack keeps words up to 65535; the signed one used in store4 would clamp them at
    // 32767.
    static void storeWords4(uint16_t* p, D a, D b, D c, D d) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8),
                         _mm_packus_epi32(_mm256_cvttpd_epi32(c), _mm256_cvttpd_epi32(d)));
    }
};

}  // namespace
}  // namespace Pellix
