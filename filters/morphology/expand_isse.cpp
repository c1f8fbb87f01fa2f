// Integer-SSE forms of the square px_expand and px_inpand: the packed unsigned maximum (minimum)
// of 8 samples at a time, over the runs starting one sample left of, at and right of each group
// in the rows above, at and below. In the first group of a row the lane left of the rectangle
// repeats the group's first sample, in the last group the lane right of it repeats the last one,
// and the first and last rows stand in for the rows beyond them: nothing outside the rectangle is
// read, and repeating a sample of the neighbourhood leaves a maximum or minimum unchanged.
#include "filters/morphology/expand.h"
#include "framework/simd.h"

#if PELLIX_X86

namespace Pellix {

namespace {

template <class Op>
struct PackedOp;

// Thresholds from 0 to 255: the extreme m, but no further than c + t (with saturation, which is
// exact here since m never passes 255). Negative thresholds: as the neighbourhood holds the
// centre, m - c > t always holds, and every sample becomes the low 8 bits of c + t.
template <>
struct PackedOp<Grow> {
    static __m64 extreme(__m64 a, __m64 b) { return _mm_max_pu8(a, b); }
    static __m64 limit(__m64 m, __m64 c, __m64 t) { return _mm_min_pu8(m, _mm_adds_pu8(c, t)); }
    static __m64 wrap(__m64 c, __m64 t) { return _mm_add_pi8(c, t); }
};
template <>
struct PackedOp<Shrink> {
    static __m64 extreme(__m64 a, __m64 b) { return _mm_min_pu8(a, b); }
    static __m64 limit(__m64 m, __m64 c, __m64 t) { return _mm_max_pu8(m, _mm_subs_pu8(c, t)); }
    static __m64 wrap(__m64 c, __m64 t) { return _mm_sub_pi8(c, t); }
};

// The extreme of the samples left of, at and right of each lane of the group at column g.
template <class P, bool First, bool Last>
inline __attribute__((always_inline)) __m64 acrossRow(const uint8_t* row, int32_t g, __m64 centre) {
    const __m64 lowLane = _mm_cvtsi32_si64(0xFF);
    const __m64 highLane = _mm_slli_si64(lowLane, 56);
    const __m64 left = First ? _mm_or_si64(_mm_slli_si64(centre, 8), _mm_and_si64(centre, lowLane)) : load8(row + g - 1);
    const __m64 right = Last ? _mm_or_si64(_mm_srli_si64(centre, 8), _mm_and_si64(centre, highLane)) : load8(row + g + 1);
    return P::extreme(P::extreme(left, centre), right);
}

template <class P, bool First, bool Last>
inline __attribute__((always_inline)) void group(uint8_t* out, const uint8_t* above, const uint8_t* row,
                                                 const uint8_t* below, int32_t g, __m64 t) {
    const __m64 c = load8(row + g);
    const __m64 m = P::extreme(P::extreme(acrossRow<P, First, Last>(above, g, load8(above + g)),
                                          acrossRow<P, First, Last>(row, g, c)),
                               acrossRow<P, First, Last>(below, g, load8(below + g)));
    store8(out + g, P::limit(m, c, t));
}

template <class Op>
inline __attribute__((always_inline)) void squareRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                      int32_t srcPitch, int32_t threshold, int32_t width,
                                                      int32_t height) {
    using P = PackedOp<Op>;
    if (threshold < 0) {
        const __m64 t = _mm_set1_pi8(static_cast<char>(threshold & 0xFF));
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = src + static_cast<intptr_t>(y) * srcPitch;
            uint8_t* out = dst + static_cast<intptr_t>(y) * dstPitch;
            for (int32_t g = 0; g < width; g += 8) store8(out + g, P::wrap(load8(row + g), t));
        }
        return;
    }
    const __m64 t = _mm_set1_pi8(static_cast<char>(threshold > 255 ? 255 : threshold));
    const int32_t last = width - 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<intptr_t>(y) * srcPitch;
        const uint8_t* above = y > 0 ? row - srcPitch : row;
        const uint8_t* below = y < height - 1 ? row + srcPitch : row;
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstPitch;
        if (last == 0) {
            group<P, true, true>(out, above, row, below, 0, t);
            continue;
        }
        group<P, true, false>(out, above, row, below, 0, t);
        int32_t g = 8;
        for (; g + 64 <= last; g += 64) {
            PrefetchT0::read(below + g, 256);
            for (int k = 0; k < 64; k += 8) group<P, false, false>(out, above, row, below, g + k, t);
        }
        for (; g < last; g += 8) group<P, false, false>(out, above, row, below, g, t);
        group<P, false, true>(out, above, row, below, last, t);
    }
}

}  // namespace

template <class Op>
__attribute__((target("mmx,sse"))) void extreme_square_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                            int32_t srcPitch, int32_t threshold, const int32_t*,
                                                            int32_t, int32_t width, int32_t height) {
    if (width < 8 || height <= 0) return;
    squareRows<Op>(dst, dstPitch, src, srcPitch, threshold, width, height);
}

template void extreme_square_isse<Grow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t,
                                        int32_t, int32_t);
template void extreme_square_isse<Shrink>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                          int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
