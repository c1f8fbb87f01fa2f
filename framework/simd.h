// Small pieces shared by the SIMD variants of every filter.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/kernels.h"

#if PELLIX_X86
#include <mmintrin.h>
#include <xmmintrin.h>
#endif

namespace Pellix {

// The variants leave the MMX registers in use; the plane base clears them once per frame.
inline void clearMmxState() {
#if PELLIX_X86
    _mm_empty();
#endif
}

#if PELLIX_X86

// Prefetch hints, one policy per kernel level. A hint never faults, so it may point past the end
// of a row or plane; it is computed as an integer address to keep pointer arithmetic in bounds.
inline const char* hintAddress(const void* p, intptr_t ahead) {
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(ahead));
}
struct NoPrefetch {
    static void read(const void*, intptr_t) {}
    static void write(const void*, intptr_t) {}
};
// Integer SSE: prefetcht0 into all cache levels.
struct PrefetchT0 {
    static void read(const void* p, intptr_t ahead) { _mm_prefetch(hintAddress(p, ahead), _MM_HINT_T0); }
    static void write(const void* p, intptr_t ahead) { _mm_prefetch(hintAddress(p, ahead), _MM_HINT_T0); }
};
// Integer SSE, non-temporal: prefetchnta.
struct PrefetchNTA {
    static void read(const void* p, intptr_t ahead) { _mm_prefetch(hintAddress(p, ahead), _MM_HINT_NTA); }
    static void write(const void* p, intptr_t ahead) { _mm_prefetch(hintAddress(p, ahead), _MM_HINT_NTA); }
};
// 3DNow!: prefetchw for rows about to be written, prefetcht0 for rows only read. The function
// that uses it must carry target("prfchw") for the compiler to emit prefetchw.
struct PrefetchW {
    static void read(const void* p, intptr_t ahead) { _mm_prefetch(hintAddress(p, ahead), _MM_HINT_T0); }
    static void write(const void* p, intptr_t ahead) { __builtin_prefetch(hintAddress(p, ahead), 1, 3); }
};

// Unaligned 8-byte loads and stores for __m64, through a type that may alias any sample.
struct __attribute__((packed, may_alias)) UnalignedM64 {
    __m64 v;
};
inline __m64 load8(const uint8_t* p) { return reinterpret_cast<const UnalignedM64*>(p)->v; }
inline void store8(uint8_t* p, __m64 v) { reinterpret_cast<UnalignedM64*>(p)->v = v; }

#endif  // PELLIX_X86

}  // namespace Pellix
