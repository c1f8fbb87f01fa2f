// 16-byte vectors with SSE4.1: Ssse3 (vec_ssse3.h) and what SSE4.1 adds to it, the byte blend
// and the byte insert. Include this only from files built for SSE4.1 (named *_sse41.cpp).
#pragma once

#include <smmintrin.h>

#include "framework/vec/vec_ssse3.h"

namespace Pellix {
namespace {

struct Sse41 : Ssse3 {
    static constexpr const char* kName = "sse4.1";

    static V signSelect(V a, V b, V s) { return _mm_blendv_epi8(a, b, s); }  // as Sse2's
    // a with byte I replaced by the low byte of x.
    template <int I>
    static V insert8(V a, int x) { return _mm_insert_epi8(a, x, I); }
    // The 16-bit lanes of b where bit i of Mask is set, of a elsewhere.
    template <int Mask>
    static V blend16(V a, V b) { return _mm_blend_epi16(a, b, Mask); }
};

}  // namespace
}  // namespace Pellix
