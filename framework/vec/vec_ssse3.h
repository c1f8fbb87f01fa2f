// 16-byte vectors with SSSE3: Sse2 (vec_sse2.h) and what SSSE3 adds to it, the byte shuffle (a
// lookup in a 16-byte table), the absolute value of 16-bit lanes and the rounding multiply.
// Include this only from files built for SSSE3 (named *_ssse3.cpp).
#pragma once

#include <tmmintrin.h>

#include "framework/vec/vec_sse2.h"

namespace Pellix {
namespace {

struct Ssse3 : Sse2 {
    static constexpr const char* kName = "ssse3";

    // As Avx2's: a 16-byte table, and byte i = table[index[i] & 15], 0 where index bit 7 is set.
    static V broadcast16(const uint8_t* table) { return load(table); }
    static V lookup16(V table, V index) { return _mm_shuffle_epi8(table, index); }
    static V abs_i16(V a) { return _mm_abs_epi16(a); }
    static V abs_i32(V a) { return _mm_abs_epi32(a); }
    // As Avx2's: (a * b + 2^14) >> 15 of signed 16-bit lanes, the rounded high half.
    static V mulhrs_i16(V a, V b) { return _mm_mulhrs_epi16(a, b); }
    // As Avx2's: unsigned bytes of a times signed bytes of b, adjacent pairs added (saturating).
    static V maddubs_16(V a, V b) { return _mm_maddubs_epi16(a, b); }
};

}  // namespace
}  // namespace Pellix
