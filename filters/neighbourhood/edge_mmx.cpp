// MMX forms of px_edge: eight pixels per step, their windows widened to 16-bit lanes in two
// halves of four. One walker owns the rows and columns; a detector only turns nine widened
// windows into magnitudes.
#include "filters/neighbourhood/edge.h"

#if PELLIX_X86

#include "filters/neighbourhood/two_thresholds.h"
#include "framework/simd.h"

namespace Pellix {

namespace {

// |s| of signed 16-bit lanes. The detectors' sums never reach -32768, where this would wrap.
inline __attribute__((always_inline)) __m64 absWords(__m64 s) {
    const __m64 sign = _mm_srai_pi16(s, 15);
    return _mm_sub_pi16(_mm_xor_si64(s, sign), sign);
}

struct SobelWords {
    __m64 operator()(const __m64* w) const {
        const __m64 s = _mm_add_pi16(_mm_sub_pi16(w[5], w[3]), _mm_sub_pi16(w[7], w[1]));
        return _mm_srli_pi16(absWords(s), 1);
    }
};
struct RobertsWords {
    __m64 operator()(const __m64* w) const {
        const __m64 s = _mm_sub_pi16(_mm_sub_pi16(_mm_add_pi16(w[4], w[4]), w[5]), w[7]);
        return _mm_srli_pi16(absWords(s), 1);
    }
};
struct LaplaceWords {
    __m64 operator()(const __m64* w) const {
        const __m64 around = _mm_add_pi16(_mm_add_pi16(_mm_add_pi16(w[0], w[1]), _mm_add_pi16(w[2], w[3])),
                                          _mm_add_pi16(_mm_add_pi16(w[5], w[6]), _mm_add_pi16(w[7], w[8])));
        return _mm_srli_pi16(absWords(_mm_sub_pi16(_mm_slli_pi16(w[4], 3), around)), 3);
    }
};
// Only built for blocks that customMmxIsExact accepts: no lane overflows and n = 2^shift, so
// the shift of |S| is the plain kernel's truncating division.
struct CustomWords {
    __m64 c[9];
    __m64 shift;
    explicit CustomWords(const Coefficients3x3& k) {
        for (int i = 0; i < 9; ++i) c[i] = _mm_set1_pi16(k.c[i]);
        int32_t log2n = 0;
        while ((1 << (log2n + 1)) <= k.n) ++log2n;
        shift = _mm_cvtsi32_si64(log2n);
    }
    __m64 operator()(const __m64* w) const {
        auto t = [&](int i) { return _mm_mullo_pi16(w[i], c[i]); };
        const __m64 s = _mm_add_pi16(_mm_add_pi16(_mm_add_pi16(t(0), t(1)), _mm_add_pi16(t(2), t(3))),
                                     _mm_add_pi16(_mm_add_pi16(t(4), t(5)), _mm_add_pi16(t(6), _mm_add_pi16(t(7), t(8)))));
        return _mm_srl_pi16(absWords(s), shift);
    }
};

// The eight windows of one group, byte i of q[j] being position j of pixel i's window; the
// detector's magnitudes come back saturated to bytes. Written out rather than looped, so that
// the compiler keeps every vector in a register.
template <class Words>
inline __attribute__((always_inline)) __m64 magnitudes(const __m64 (&q)[9], const Words& words) {
    const __m64 z = _mm_setzero_si64();
    const __m64 lo[9] = {_mm_unpacklo_pi8(q[0], z), _mm_unpacklo_pi8(q[1], z), _mm_unpacklo_pi8(q[2], z),
                         _mm_unpacklo_pi8(q[3], z), _mm_unpacklo_pi8(q[4], z), _mm_unpacklo_pi8(q[5], z),
                         _mm_unpacklo_pi8(q[6], z), _mm_unpacklo_pi8(q[7], z), _mm_unpacklo_pi8(q[8], z)};
    const __m64 low = words(lo);
    const __m64 hi[9] = {_mm_unpackhi_pi8(q[0], z), _mm_unpackhi_pi8(q[1], z), _mm_unpackhi_pi8(q[2], z),
                         _mm_unpackhi_pi8(q[3], z), _mm_unpackhi_pi8(q[4], z), _mm_unpackhi_pi8(q[5], z),
                         _mm_unpackhi_pi8(q[6], z), _mm_unpackhi_pi8(q[7], z), _mm_unpackhi_pi8(q[8], z)};
    return _mm_packs_pu16(low, words(hi));
}

// Left and right neighbours of the first and the last group of a row: the row's end sample
// stands in for the one beyond it.
inline __attribute__((always_inline)) __m64 withFirstRepeated(__m64 centre) {
    return _mm_or_si64(_mm_slli_si64(centre, 8), _mm_and_si64(centre, _mm_cvtsi32_si64(0xFF)));
}
inline __attribute__((always_inline)) __m64 withLastRepeated(__m64 centre) {
    return _mm_or_si64(_mm_srli_si64(centre, 8), _mm_and_si64(centre, _mm_set_pi32(static_cast<int>(0xFF000000u), 0)));
}

// One group of eight outputs at column x of a row; rows[] are the source rows above, at and
// below it (already clamped to the area).
template <bool First, bool Last>
inline __attribute__((always_inline)) void rowWindow(const uint8_t* row, int32_t x, __m64& left, __m64& centre,
                                                     __m64& right) {
    centre = load8(row + x);
    left = First ? withFirstRepeated(centre) : load8(row + x - 1);
    right = Last ? withLastRepeated(centre) : load8(row + x + 1);
}

template <bool First, bool Last, class Words>
inline __attribute__((always_inline)) void edgeGroup(uint8_t* out, const uint8_t* const (&rows)[3], int32_t x,
                                                     const Words& words, __m64 low, __m64 high) {
    __m64 q[9];
    rowWindow<First, Last>(rows[0], x, q[0], q[1], q[2]);
    rowWindow<First, Last>(rows[1], x, q[3], q[4], q[5]);
    rowWindow<First, Last>(rows[2], x, q[6], q[7], q[8]);
    store8(out + x, twoThresholds(magnitudes(q, words), low, high));
}

// The walk needs a first and a last group that differ and a first and a last row; smaller
// areas, and widths the kernel list would not pass, go to the plain kernel.
template <class Words>
inline __attribute__((always_inline)) void edgeRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                    int32_t srcPitch, const Words& words, EdgeKernel plain,
                                                    const Coefficients3x3* k, int32_t t1, int32_t t2, int32_t width,
                                                    int32_t height) {
    if (width < 16 || height < 2 || width % 8 != 0) {
        plain(dst, dstPitch, src, srcPitch, k, t1, t2, width, height);
        return;
    }
    const __m64 low = _mm_set1_pi8(static_cast<char>(t1));
    const __m64 high = _mm_set1_pi8(static_cast<char>(t2));
    const int32_t lastGroup = width - 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* mid = src + static_cast<intptr_t>(y) * srcPitch;
        const uint8_t* const rows[3] = {y > 0 ? mid - srcPitch : mid, mid, y < height - 1 ? mid + srcPitch : mid};
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstPitch;
        edgeGroup<true, false>(out, rows, 0, words, low, high);
        int32_t x = 8;
        for (; x + 64 <= lastGroup; x += 64)
            for (int32_t g = 0; g < 64; g += 8) edgeGroup<false, false>(out, rows, x + g, words, low, high);
        for (; x < lastGroup; x += 8) edgeGroup<false, false>(out, rows, x, words, low, high);
        edgeGroup<false, true>(out, rows, lastGroup, words, low, high);
    }
}

}  // namespace

template <EdgeDetector D>
__attribute__((target("mmx"))) void edge_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                                             const Coefficients3x3* k, int32_t t1, int32_t t2, int32_t width,
                                             int32_t height) {
    if constexpr (D == EdgeDetector::Sobel) {
        edgeRows(dst, dstPitch, src, srcPitch, SobelWords{}, &edge_c<D>, k, t1, t2, width, height);
    } else if constexpr (D == EdgeDetector::Roberts) {
        edgeRows(dst, dstPitch, src, srcPitch, RobertsWords{}, &edge_c<D>, k, t1, t2, width, height);
    } else if constexpr (D == EdgeDetector::Laplace) {
        edgeRows(dst, dstPitch, src, srcPitch, LaplaceWords{}, &edge_c<D>, k, t1, t2, width, height);
    } else {
        // A custom magnitude may exceed 255, and the bytes it is saturated to cannot tell 255 from
        // more: with a low threshold of 255 only the plain kernel still sees which samples pass it.
        if (t1 >= 255) {
            edge_c<D>(dst, dstPitch, src, srcPitch, k, t1, t2, width, height);
            return;
        }
        edgeRows(dst, dstPitch, src, srcPitch, CustomWords(*k), &edge_c<D>, k, t1, t2, width, height);
    }
}

template void edge_mmx<EdgeDetector::Sobel>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                            int32_t, int32_t, int32_t, int32_t);
template void edge_mmx<EdgeDetector::Roberts>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                              int32_t, int32_t, int32_t, int32_t);
template void edge_mmx<EdgeDetector::Laplace>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                              int32_t, int32_t, int32_t, int32_t);
template void edge_mmx<EdgeDetector::Custom>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                             int32_t, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
