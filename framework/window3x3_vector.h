// The vector form of the 3x3 border-handling driver (window3x3.h is the plain one), one template
// over the register width: V is one of the vector structs of framework/vec (Mmx, Sse2, Avx2,
// Avx512). The rectangle is the whole image: a neighbour outside it is the nearest sample inside
// it, nothing outside the rectangle is read or written, and every rectangle at least one vector
// wide is handled; narrower ones go to the plain kernel.
//
// Writing an operation. An operation is a small struct (usually a template over V) with
//
//     void operator()(const typename V::V (&q)[9], D* out, int32_t x, int32_t y) const;
//
// S is the source's sample type, bytes or 16-bit samples (in 16-bit lanes), and a vector holds
// kVectorSamples<V, S> = V::kBytes / sizeof(S) of them; x counts samples. q holds the windows of
// that many neighbouring samples at once: lane i of q[j] is position j (row order, q[4] the
// centre) of the window of sample (x + i, y). The operation stores the results for columns x
// onwards of row y into `out`, the destination row (dst + y * dstPitch), whose element type D
// is whatever it writes: the sample type for a filter, wider sums for the first pass of a
// separable one (pitches count bytes whatever the types). The last group of a row may overlap
// the one before it, so an operation must give a column the same result whenever it is called
// for it, which holds for any operation of the source alone.
// Anything else the operation needs (thresholds, coefficients, a second plane read at (x, y))
// it holds itself, set up once per call. Vectors an operation does not read cost nothing: their
// loads are dead and the compiler drops them, so a horizontal pass reads q[3], q[4], q[5] only.
// Mark operator() always_inline; the driver's loops then keep the window in registers.
//
// Instantiate it only in the instruction-set file of V (see the notes in framework/vec), with
// operations that are themselves templates over V or local to that file.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "framework/samples.h"

namespace Pellix {

// f(std::integral_constant<int, i>{}) for i = 0 .. N - 1, written out: a loop over the window's
// positions keeps its vectors in memory (GCC does not unroll it at -O2), this keeps them in
// registers. Operations use it for their per-position work.
template <class F, int... I>
inline __attribute__((always_inline)) void unrolledCalls(F& f, std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>{}), ...);
}
template <int N, class F>
inline __attribute__((always_inline)) void unrolled(F&& f) {
    unrolledCalls(f, std::make_integer_sequence<int, N>{});
}

// f(std::true_type{}) or f(std::false_type{}) as `value` says: a choice made per call that picks
// one of an operation's compiled forms (template <bool> parameters: decltype(flag)::value).
template <class F>
inline __attribute__((always_inline)) void withBool(bool value, F&& f) {
    if (value) f(std::true_type{});
    else f(std::false_type{});
}

namespace window3x3_detail {

// The three vectors of one source row around column x: one sample to the left, at, and one to
// the right. At the row's first (last) column the sample itself stands in for the one beyond.
template <class V, bool First, bool Last, class S>
inline __attribute__((always_inline)) void rowWindow(const S* row, int32_t x, typename V::V& left,
                                                     typename V::V& centre, typename V::V& right) {
    constexpr int n = sizeof(S);
    centre = V::load(row + x);
    if constexpr (First) left = V::template shiftInFirst<n>(centre);
    else left = V::load(row + x - 1);
    if constexpr (Last) right = V::template shiftInLast<n>(centre);
    else right = V::load(row + x + 1);
}

template <class V, bool First, bool Last, class Op, class D, class S>
inline __attribute__((always_inline)) void group(const Op& op, D* out, const S* up, const S* mid, const S* down,
                                                 int32_t x, int32_t y) {
    typename V::V q[9];
    rowWindow<V, First, Last>(up, x, q[0], q[1], q[2]);
    rowWindow<V, First, Last>(mid, x, q[3], q[4], q[5]);
    rowWindow<V, First, Last>(down, x, q[6], q[7], q[8]);
    op(q, out, x, y);
}

}  // namespace window3x3_detail

// The samples of S one vector of V holds.
template <class V, class S>
inline constexpr int32_t kVectorSamples = V::kBytes / static_cast<int32_t>(sizeof(S));

// Runs op over every group of the width x height rectangle at src, writing dst. A rectangle less
// than one vector wide is handed whole to `plain` (called without arguments).
template <class V, class Op, class Plain, class D, class S>
inline __attribute__((always_inline)) void forEachWindow3x3Vector(D* dst, int32_t dstPitch, const S* src,
                                                                  int32_t srcPitch, int32_t width, int32_t height,
                                                                  const Op& op, Plain&& plain) {
    using namespace window3x3_detail;
    constexpr int32_t k = kVectorSamples<V, S>;
    if (width <= 0 || height <= 0) return;
    if (width < k) {
        plain();
        return;
    }
    // The first group stands at column 0, the last one at width - k (overlapping the one before
    // it unless the width is a multiple of k); the groups between read one column to either side.
    const int32_t last = width - k;
    for (int32_t y = 0; y < height; ++y) {
        const S* mid = advance(src, static_cast<intptr_t>(y) * srcPitch);
        const S* up = y > 0 ? advance(mid, -intptr_t(srcPitch)) : mid;
        const S* down = y < height - 1 ? advance(mid, srcPitch) : mid;
        D* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
        if (last == 0) {
            group<V, true, true>(op, out, up, mid, down, 0, y);
            continue;
        }
        group<V, true, false>(op, out, up, mid, down, 0, y);
        for (int32_t x = k; x < last; x += k) group<V, false, false>(op, out, up, mid, down, x, y);
        group<V, false, true>(op, out, up, mid, down, last, y);
    }
}

// Separable operations, where the window's result is a combination across the row of
// one combination down each column (a square maximum or minimum): the column combination is
// computed once per column and its left and right neighbours are moved in from the groups
// beside it, so that each group reads three vectors instead of nine. The operation has
//
//     typename V::V vertical(typename V::V up, typename V::V mid, typename V::V down) const;
//     void horizontal(typename V::V left, typename V::V v, typename V::V right, typename V::V mid,
//                     D* out, int32_t x, int32_t y) const;
//
// v holds the column results of columns x .. x + kSamples - 1, left and right those one column
// to either side (the border column's own where the row ends), mid the source row itself.
template <class V, class Op, class Plain, class D, class S>
inline __attribute__((always_inline)) void forEachSeparable3x3Vector(D* dst, int32_t dstPitch, const S* src,
                                                                     int32_t srcPitch, int32_t width, int32_t height,
                                                                     const Op& op, Plain&& plain) {
    using T = typename V::V;
    constexpr int32_t k = kVectorSamples<V, S>;
    constexpr int n = sizeof(S);
    if (width <= 0 || height <= 0) return;
    if (width < k) {
        plain();
        return;
    }
    const int32_t groups = width / k;  // whole groups from column 0; a last one overlaps them
    const bool overlap = width % k != 0;
    for (int32_t y = 0; y < height; ++y) {
        const S* mid = advance(src, static_cast<intptr_t>(y) * srcPitch);
        const S* up = y > 0 ? advance(mid, -intptr_t(srcPitch)) : mid;
        const S* down = y < height - 1 ? advance(mid, srcPitch) : mid;
        D* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
        auto column = [&](int32_t x) __attribute__((always_inline)) {
            return op.vertical(V::load(up + x), V::load(mid + x), V::load(down + x));
        };
        T cur = column(0);
        T left = V::template shiftInFirst<n>(cur);
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t x = g * k;
            T right;
            T next = cur;
            if (g + 1 < groups) {
                next = column(x + k);
                right = V::template shiftInNext<n>(cur, next);
            } else if (overlap) {
                right = column(x + 1);  // column x + k exists, the group after it does not
            } else {
                right = V::template shiftInLast<n>(cur);
            }
            op.horizontal(left, cur, right, V::load(mid + x), out, x, y);
            left = V::template shiftInPrevious<n>(cur, next);
            cur = next;
        }
        if (overlap) {
            const int32_t x = width - k;
            const T v = column(x);
            op.horizontal(column(x - 1), v, V::template shiftInLast<n>(v), V::load(mid + x), out, x, y);
        }
    }
}

}  // namespace Pellix
