// The row walks shared by the MMX variants of the per-sample kernels: every row of the rectangle
// in 64-byte blocks (eight 8-byte groups, one prefetch per row per block), then 8 bytes at a time.
// Widths are multiples of 8 (the kernel lists guarantee it); nothing outside the rectangle is
// touched.
#pragma once

#include "framework/simd.h"

#if PELLIX_X86

namespace Pellix {

// dst[i] = op(dst[i]) over the rectangle.
template <class Prefetch, class Op>
inline __attribute__((always_inline)) void transformRows(uint8_t* dst, int32_t pitch, int32_t width, int32_t height,
                                                         Op op, intptr_t prefetchAhead) {
    for (int32_t r = 0; r < height; ++r, dst += pitch) {
        int32_t c = 0;
        for (; c + 64 <= width; c += 64) {
            Prefetch::write(dst + c, prefetchAhead);
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 8) store8(dst + c + k, op(load8(dst + c + k)));
        }
        for (; c + 8 <= width; c += 8) store8(dst + c, op(load8(dst + c)));
    }
}

// dst[i] = op(dst[i], src[i]) over the rectangle.
template <class Prefetch, class Op>
inline __attribute__((always_inline)) void combineRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                       int32_t srcPitch, int32_t width, int32_t height, Op op,
                                                       intptr_t prefetchAhead) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch) {
        int32_t c = 0;
        for (; c + 64 <= width; c += 64) {
            Prefetch::write(dst + c, prefetchAhead);
            Prefetch::read(src + c, prefetchAhead);
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 8) store8(dst + c + k, op(load8(dst + c + k), load8(src + c + k)));
        }
        for (; c + 8 <= width; c += 8) store8(dst + c, op(load8(dst + c), load8(src + c)));
    }
}

// dst[i] = op(dst[i], a[i], b[i]) over the rectangle; the output row gets the write hint.
template <class Prefetch, class Op>
inline __attribute__((always_inline)) void combineRows(uint8_t* dst, int32_t dstPitch, const uint8_t* a,
                                                       int32_t aPitch, const uint8_t* b, int32_t bPitch,
                                                       int32_t width, int32_t height, Op op, intptr_t prefetchAhead) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, a += aPitch, b += bPitch) {
        int32_t c = 0;
        for (; c + 64 <= width; c += 64) {
            Prefetch::write(dst + c, prefetchAhead);
            Prefetch::read(a + c, prefetchAhead);
            Prefetch::read(b + c, prefetchAhead);
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 8)
                store8(dst + c + k, op(load8(dst + c + k), load8(a + c + k), load8(b + c + k)));
        }
        for (; c + 8 <= width; c += 8) store8(dst + c, op(load8(dst + c), load8(a + c), load8(b + c)));
    }
}

// 4-byte loads and stores into the low half of an __m64, for kernels that step by 4 samples.
inline __m64 load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si64(v);
}
inline void store4(uint8_t* p, __m64 v) {
    const int32_t x = _mm_cvtsi64_si32(v);
    std::memcpy(p, &x, 4);
}

}  // namespace Pellix

#endif  // PELLIX_X86
