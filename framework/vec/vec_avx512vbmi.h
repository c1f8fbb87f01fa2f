// 64-byte vectors with AVX-512 VBMI: Avx512 (vec_avx512.h) and VBMI's byte permute across two
// registers. Include this only from files built for it (named *_avx512vbmi.cpp).
#pragma once

#include "framework/vec/vec_avx512.h"

namespace Pellix {
namespace {

struct Avx512Vbmi : Avx512 {
    static constexpr const char* kName = "avx512vbmi";

    // Byte i becomes byte (index[i] & 127) of the 128 bytes lo, hi.
    static V permute128(V lo, V index, V hi) { return _mm512_permutex2var_epi8(lo, index, hi); }
};

}  // namespace
}  // namespace Pellix
