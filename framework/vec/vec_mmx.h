// 8-byte vectors in MMX registers, for the historical MMX and integer-SSE variants: the subset of
// Sse2's operations (vec_sse2.h) that those variants use, under the same names, so that they run
// the same kernel templates as the wider ones. Everything here is MMX but max_u8 and min_u8,
// which are integer SSE: a kernel that uses them must require the isse flag. The variants leave
// the MMX state dirty; the plane base clears it once per frame.
#pragma once

#include <mmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

namespace Pellix {
namespace {

struct Mmx {
    using V = __m64;
    using M = __m64;
    static constexpr int kBytes = 8;
    static constexpr const char* kName = "mmx";

    // Unaligned, through a type that may alias any sample.
    struct __attribute__((packed, may_alias)) Unaligned {
        __m64 v;
    };
    static V load(const uint8_t* p) { return reinterpret_cast<const Unaligned*>(p)->v; }
    static void store(uint8_t* p, V v) { reinterpret_cast<Unaligned*>(p)->v = v; }
    static V zero() { return _mm_setzero_si64(); }
    static V ones() { return _mm_set1_pi32(-1); }
    static V set1(uint8_t x) { return _mm_set1_pi8(static_cast<char>(x)); }
    static V set1_16(int16_t x) { return _mm_set1_pi16(x); }

    static V and_(V a, V b) { return _mm_and_si64(a, b); }
    static V or_(V a, V b) { return _mm_or_si64(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si64(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si64(b, a); }  // a & ~b

    static V max_u8(V a, V b) { return _mm_max_pu8(a, b); }  // integer SSE
    static V min_u8(V a, V b) { return _mm_min_pu8(a, b); }  // integer SSE
    static V adds_u8(V a, V b) { return _mm_adds_pu8(a, b); }
    static V subs_u8(V a, V b) { return _mm_subs_pu8(a, b); }
    static V add_8(V a, V b) { return _mm_add_pi8(a, b); }
    static V sub_8(V a, V b) { return _mm_sub_pi8(a, b); }
    static M eq_8(V a, V b) { return _mm_cmpeq_pi8(a, b); }
    static M gt_u8(V a, V b) { return _mm_xor_si64(_mm_cmpeq_pi8(_mm_subs_pu8(a, b), zero()), ones()); }
    static M le_u8(V a, V b) { return _mm_cmpeq_pi8(_mm_subs_pu8(a, b), zero()); }
    static V select(M m, V a, V b) { return _mm_or_si64(_mm_and_si64(m, a), _mm_andnot_si64(m, b)); }
    static V maskToBytes(M m) { return m; }

    // Samples of N bytes (1 or 2), as Sse2's.
    template <int N = 1>
    static V shiftInFirst(V a) {
        return _mm_or_si64(_mm_slli_si64(a, 8 * N), _mm_and_si64(a, _mm_cvtsi32_si64(N == 1 ? 0xFF : 0xFFFF)));
    }
    template <int N = 1>
    static V shiftInLast(V a) {
        const __m64 top = _mm_slli_si64(_mm_cvtsi32_si64(N == 1 ? 0xFF : 0xFFFF), 64 - 8 * N);
        return _mm_or_si64(_mm_srli_si64(a, 8 * N), _mm_and_si64(a, top));
    }
    template <int N = 1>
    static V shiftInPrevious(V prev, V cur) { return _mm_or_si64(_mm_slli_si64(cur, 8 * N), _mm_srli_si64(prev, 64 - 8 * N)); }
    template <int N = 1>
    static V shiftInNext(V cur, V next) { return _mm_or_si64(_mm_srli_si64(cur, 8 * N), _mm_slli_si64(next, 64 - 8 * N)); }

    static V widenLo(V a) { return _mm_unpacklo_pi8(a, zero()); }
    static V widenHi(V a) { return _mm_unpackhi_pi8(a, zero()); }
    static V pack16(V lo, V hi) { return _mm_packs_pu16(lo, hi); }

    static V add_16(V a, V b) { return _mm_add_pi16(a, b); }
    static V sub_16(V a, V b) { return _mm_sub_pi16(a, b); }
    static V mullo_16(V a, V b) { return _mm_mullo_pi16(a, b); }
    // Without integer SSE's pmaxsw: the sign folded in. Wraps at -32768.
    static V abs_i16(V a) {
        const V sign = _mm_srai_pi16(a, 15);
        return _mm_sub_pi16(_mm_xor_si64(a, sign), sign);
    }
    static M gt_i16(V a, V b) { return _mm_cmpgt_pi16(a, b); }
    static V addWhere16(M m, V a, V b) { return _mm_add_pi16(a, _mm_and_si64(m, b)); }  // as Sse2's
    template <int N> static V srli_16(V a) { return _mm_srli_pi16(a, N); }
    template <int N> static V srai_16(V a) { return _mm_srai_pi16(a, N); }
    template <int N> static V slli_16(V a) { return _mm_slli_pi16(a, N); }
    static V srl_16(V a, int n) { return _mm_srl_pi16(a, _mm_cvtsi32_si64(n)); }
};

}  // namespace
}  // namespace Pellix
