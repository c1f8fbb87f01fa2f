// The vector form of the 3x3 border-handling driver (window3x3.h is the plain one), one template
// over the register width and the sample type: V is one of the vector structs of framework/vec
// (Mmx, Sse2, Avx2, Avx512), T the samples, bytes or 16-bit words (Sse2 and wider). The rectangle
// is the whole image: a neighbour outside it is the nearest sample inside it, nothing outside the
// rectangle is read or written, and every rectangle at least one vector wide is handled; narrower
// ones go to the plain kernel. Widths count samples, pitches bytes.
//
// Writing an operation. An operation is a small struct (usually a template over V) with
//
//     void operator()(const typename V::V (&q)[9], T* out, int32_t x, int32_t y) const;
//
// q holds the windows of kSamples<V, T> (V::kBytes / sizeof(T)) neighbouring samples at once:
// lane i of q[j] (byte i for bytes, 16-bit lane i for words) is position j (row order, q[4] the
// centre) of the window of sample (x + i, y). The operation stores the results for columns
// x .. x + kSamples - 1 of row y into `out`, the destination row (dst advanced by y * dstPitch
// bytes), in whatever element type it writes: samples for a filter, wider sums for the first pass
// of a separable one (its destination pitch then counts bytes of that type). The last group of a
// row may overlap the one before it, so an operation must give a column the same result whenever
// it is called for it, which holds for any operation of the source alone. Anything else the
// operation needs (thresholds, coefficients, a second plane read at (x, y)) it holds itself, set
// up once per call. Vectors an operation does not read cost nothing: their loads are dead and the
// compiler drops them, so a horizontal pass reads q[3], q[4], q[5] only. Mark operator()
// always_inline; the driver's loops then keep the window in registers.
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

// The samples of one vector, and the moves of whole samples along it (framework/vec names them
// shiftIn*, and shiftIn*16 for words).
template <class V, class T>
struct Lanes {
    static_assert(kIsSample<T>);
    using Vec = typename V::V;
    static constexpr int32_t kSamples = V::kBytes / static_cast<int32_t>(sizeof(T));
    static Vec load(const T* p) { return V::load(reinterpret_cast<const uint8_t*>(p)); }
    // p moved by `bytes` bytes (framework/samples.h's advance, but of this file's own code).
    template <class P>
    static P* moved(P* p, intptr_t bytes) {
        using Byte = std::conditional_t<std::is_const_v<P>, const uint8_t, uint8_t>;
        return reinterpret_cast<P*>(reinterpret_cast<Byte*>(p) + bytes);
    }
    static Vec first(Vec a) {
        if constexpr (sizeof(T) == 1) return V::shiftInFirst(a);
        else return V::shiftInFirst16(a);
    }
    static Vec last(Vec a) {
        if constexpr (sizeof(T) == 1) return V::shiftInLast(a);
        else return V::shiftInLast16(a);
    }
    static Vec previous(Vec prev, Vec cur) {
        if constexpr (sizeof(T) == 1) return V::shiftInPrevious(prev, cur);
        else return V::shiftInPrevious16(prev, cur);
    }
    static Vec next(Vec cur, Vec nextVec) {
        if constexpr (sizeof(T) == 1) return V::shiftInNext(cur, nextVec);
        else return V::shiftInNext16(cur, nextVec);
    }
};

// The three vectors of one source row around column x: one sample to the left, at, and one
// to the right. At the row's first (last) column the sample itself stands in for the one beyond.
template <class V, class T, bool First, bool Last>
inline __attribute__((always_inline)) void rowWindow(const T* row, int32_t x, typename V::V& left,
                                                     typename V::V& centre, typename V::V& right) {
    using L = Lanes<V, T>;
    centre = L::load(row + x);
    if constexpr (First) left = L::first(centre);
    else left = L::load(row + x - 1);
    if constexpr (Last) right = L::last(centre);
    else right = L::load(row + x + 1);
}

template <class V, class T, bool First, bool Last, class Op>
inline __attribute__((always_inline)) void group(const Op& op, T* out, const T* up, const T* mid, const T* down,
                                                 int32_t x, int32_t y) {
    typename V::V q[9];
    rowWindow<V, T, First, Last>(up, x, q[0], q[1], q[2]);
    rowWindow<V, T, First, Last>(mid, x, q[3], q[4], q[5]);
    rowWindow<V, T, First, Last>(down, x, q[6], q[7], q[8]);
    op(q, out, x, y);
}

// Row y of the rectangle at src, and the rows above and below it (the row itself at the ends).
// A template over V too, so that no instruction-set file shares its code with another.
template <class V, class T>
struct RowTriple {
    const T *up, *mid, *down;
    RowTriple(const T* src, int32_t srcPitch, int32_t y, int32_t height)
        : mid(Lanes<V, T>::moved(src, static_cast<intptr_t>(y) * srcPitch)) {
        up = y > 0 ? Lanes<V, T>::moved(mid, -intptr_t{srcPitch}) : mid;
        down = y < height - 1 ? Lanes<V, T>::moved(mid, srcPitch) : mid;
    }
};

}  // namespace window3x3_detail

// The samples a group covers: V::kBytes bytes, or half as many words.
template <class V, class T>
inline constexpr int32_t kSamples = window3x3_detail::Lanes<V, T>::kSamples;

// Runs op over every group of the width x height rectangle at src, writing dst. A rectangle less
// than one vector wide is handed whole to `plain` (called without arguments).
template <class V, class T, class Op, class Plain>
inline __attribute__((always_inline)) void forEachWindow3x3Vector(T* dst, int32_t dstPitch, const T* src,
                                                                  int32_t srcPitch, int32_t width, int32_t height,
                                                                  const Op& op, Plain&& plain) {
    using namespace window3x3_detail;
    constexpr int32_t k = kSamples<V, T>;
    if (width <= 0 || height <= 0) return;
    if (width < k) {
        plain();
        return;
    }
    // The first group stands at column 0, the last one at width - k (overlapping the one before
    // it unless the width is a multiple of k); the groups between read one column to either side.
    const int32_t last = width - k;
    for (int32_t y = 0; y < height; ++y) {
        const RowTriple<V, T> rows(src, srcPitch, y, height);
        T* out = Lanes<V, T>::moved(dst, static_cast<intptr_t>(y) * dstPitch);
        if (last == 0) {
            group<V, T, true, true>(op, out, rows.up, rows.mid, rows.down, 0, y);
            continue;
        }
        group<V, T, true, false>(op, out, rows.up, rows.mid, rows.down, 0, y);
        for (int32_t x = k; x < last; x += k) group<V, T, false, false>(op, out, rows.up, rows.mid, rows.down, x, y);
        group<V, T, false, true>(op, out, rows.up, rows.mid, rows.down, last, y);
    }
}

// Separable operations, where the window's result is a combination across the row of one
// combination down each column (a square maximum or minimum): the column combination is computed
// once per column and its left and right neighbours are moved in from the groups beside it, so
// that each group reads three vectors instead of nine. The operation has
//
//     typename V::V vertical(typename V::V up, typename V::V mid, typename V::V down) const;
//     void horizontal(typename V::V left, typename V::V v, typename V::V right, typename V::V mid,
//                     T* out, int32_t x, int32_t y) const;
//
// v holds the column results of columns x .. x + kSamples - 1, left and right those one column
// to either side (the border column's own where the row ends), mid the source row itself. The
// column results are moved like samples of T, so they must keep that layout (a result per lane
// of T).
template <class V, class T, class Op, class Plain>
inline __attribute__((always_inline)) void forEachSeparable3x3Vector(T* dst, int32_t dstPitch, const T* src,
                                                                     int32_t srcPitch, int32_t width,
                                                                     int32_t height, const Op& op, Plain&& plain) {
    using namespace window3x3_detail;
    using L = Lanes<V, T>;
    using Vec = typename V::V;
    constexpr int32_t k = kSamples<V, T>;
    if (width <= 0 || height <= 0) return;
    if (width < k) {
        plain();
        return;
    }
    const int32_t groups = width / k;  // whole groups from column 0; a last one overlaps them
    const bool overlap = width % k != 0;
    for (int32_t y = 0; y < height; ++y) {
        const RowTriple<V, T> rows(src, srcPitch, y, height);
        T* out = Lanes<V, T>::moved(dst, static_cast<intptr_t>(y) * dstPitch);
        auto column = [&](int32_t x) __attribute__((always_inline)) {
            return op.vertical(L::load(rows.up + x), L::load(rows.mid + x), L::load(rows.down + x));
        };
        Vec cur = column(0);
        Vec left = L::first(cur);
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t x = g * k;
            Vec right;
            Vec next = cur;
            if (g + 1 < groups) {
                next = column(x + k);
                right = L::next(cur, next);
            } else if (overlap) {
                right = column(x + 1);  // column x + k exists, the group after it does not
            } else {
                right = L::last(cur);
            }
            op.horizontal(left, cur, right, L::load(rows.mid + x), out, x, y);
            left = L::previous(cur, next);
            cur = next;
        }
        if (overlap) {
            const int32_t x = width - k;
            const Vec v = column(x);
            op.horizontal(column(x - 1), v, L::last(v), L::load(rows.mid + x), out, x, y);
        }
    }
}

}  // namespace Pellix
