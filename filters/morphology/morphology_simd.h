// The vector kernels of the morphology filters, one template per operation over the register
// width V (a struct of framework/vec) and the sample type T (bytes, or 16-bit samples in 16-bit
// lanes), driven by the vector 3x3 driver: the maximum or minimum of the fixed neighbourhoods,
// the same over the shifted rows of a coordinate text, and the mean of the brighter or darker
// neighbours. Each instruction-set file instantiates the whole set through morphologySet<V>();
// include this only there.
#pragma once

#include <type_traits>

#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"
#include "framework/window3x3_vector.h"

namespace Pellix {

namespace morphology_simd {

// Grow (expand, inflate) and Shrink (inpand, deflate) on samples T. For the extremes, `limit` is
// the threshold rule for a target a on the side of the centre c it moves to, with t from 0 to
// the largest sample: the saturating c + t (c - t) is exact whenever the rule picks it, since a
// lies beyond it. `wrap` is the rule for a negative t, where the target is always further than t
// (it never lies on the other side of c) and the result is c + t (c - t) modulo the lane (the
// 16-bit kernels then keep the low `bits` bits).
template <class V, class Op, class T>
struct Packed;
template <class V>
struct Packed<V, Grow, uint8_t> {
    using R = typename V::V;
    static R extreme(R a, R b) { return V::max_u8(a, b); }
    static R limit(R a, R c, R t) { return V::min_u8(a, V::adds_u8(c, t)); }
    static R wrap(R c, R t) { return V::add_8(c, t); }
    // For the means: how far v lies beyond c (0 unless it is a member), and c moved by d.
    static R excess(R v, R c) { return V::subs_u8(v, c); }
    static R moved(R c, R d) { return V::add_8(c, d); }
};
template <class V>
struct Packed<V, Shrink, uint8_t> {
    using R = typename V::V;
    static R extreme(R a, R b) { return V::min_u8(a, b); }
    static R limit(R a, R c, R t) { return V::max_u8(a, V::subs_u8(c, t)); }
    static R wrap(R c, R t) { return V::sub_8(c, t); }
    static R excess(R v, R c) { return V::subs_u8(c, v); }
    static R moved(R c, R d) { return V::sub_8(c, d); }
};
template <class V>
struct Packed<V, Grow, uint16_t> {
    using R = typename V::V;
    static R extreme(R a, R b) { return V::max_u16(a, b); }
    static R limit(R a, R c, R t) { return V::min_u16(a, V::adds_u16(c, t)); }
    static R wrap(R c, R t) { return V::add_16(c, t); }
    static R excess(R v, R c) { return V::subs_u16(v, c); }
    static R moved(R c, R d) { return V::add_16(c, d); }
};
template <class V>
struct Packed<V, Shrink, uint16_t> {
    using R = typename V::V;
    static R extreme(R a, R b) { return V::min_u16(a, b); }
    static R limit(R a, R c, R t) { return V::max_u16(a, V::subs_u16(c, t)); }
    static R wrap(R c, R t) { return V::sub_16(c, t); }
    static R excess(R v, R c) { return V::subs_u16(c, v); }
    static R moved(R c, R d) { return V::sub_16(c, d); }
};

// A threshold of the largest sample or more imposes no limit: it acts as 255 in bytes and as
// 65535 in 16-bit lanes (the targets are at most the depth's largest sample, so any bound at or
// beyond it leaves them).
template <class V, class T>
inline __attribute__((always_inline)) typename V::V thresholdLanes(int32_t threshold) {
    if constexpr (sizeof(T) == 1) return V::set1(static_cast<uint8_t>(threshold > 255 ? 255 : threshold));
    else return V::set1_16(static_cast<int16_t>(threshold > 65535 ? 65535 : threshold));
}
// A negative threshold's low bits, in every lane.
template <class V, class T>
inline __attribute__((always_inline)) typename V::V wrappedLanes(int32_t threshold) {
    if constexpr (sizeof(T) == 1) return V::set1(static_cast<uint8_t>(threshold));
    else return V::set1_16(static_cast<int16_t>(threshold));
}

// A negative threshold, for every operation whose target never lies on the other side of the
// centre (the fixed neighbourhoods hold the centre; a mean of brighter samples is brighter).
// The result modulo 2^bits: bytes wrap at 8 bits, 16-bit lanes keep the low `bits` bits.
template <class V, class Op, class T>
struct WrapOp {
    typename V::V t, max;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], T* out, int32_t x, int32_t) const {
        const typename V::V r = Packed<V, Op, T>::wrap(q[4], t);
        if constexpr (sizeof(T) == 1) V::store(out + x, r);
        else V::store(out + x, V::and_(r, max));
    }
};
template <class V, class Op, class T>
inline WrapOp<V, Op, T> wrapOp(int32_t threshold, int32_t bits) {
    return {wrappedLanes<V, T>(threshold), V::set1_16(static_cast<int16_t>(sampleMax(bits)))};
}

// The extreme of the window's centre and the positions Taps of a fixed neighbourhood.
template <class V, class Op, class T, class Neighbours>
struct ExtremeOp;
template <class V, class Op, class T, int... Taps>
struct ExtremeOp<V, Op, T, Window<Taps...>> {
    typename V::V t;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], T* out, int32_t x, int32_t) const {
        using P = Packed<V, Op, T>;
        typename V::V m = q[4];
        ((m = P::extreme(m, q[Taps])), ...);
        V::store(out + x, P::limit(m, q[4], t));
    }
};

// The square neighbourhood is the extreme across the row of the extremes down the columns.
template <class V, class Op, class T>
struct SquareOp {
    using R = typename V::V;
    using P = Packed<V, Op, T>;
    R t;
    __attribute__((always_inline)) R vertical(R up, R mid, R down) const {
        return P::extreme(P::extreme(up, mid), down);
    }
    __attribute__((always_inline)) void horizontal(R left, R v, R right, R mid, T* out, int32_t x, int32_t) const {
        V::store(out + x, P::limit(P::extreme(P::extreme(left, v), right), mid, t));
    }
};

template <class Neighbours>
inline constexpr bool isSquare = false;
template <>
inline constexpr bool isSquare<SquareWindow> = true;

template <class V, class T, class Op, class Neighbours>
void extremeVector(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
                   const int32_t* coordinates, int32_t count, int32_t width, int32_t height, int32_t bits) {
    auto plain = [&] {
        extreme_c<T, Op, Neighbours>(dst, dstPitch, src, srcPitch, threshold, coordinates, count, width, height, bits);
    };
    if (threshold < 0) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, wrapOp<V, Op, T>(threshold, bits),
                                  plain);
    } else if constexpr (isSquare<Neighbours>) {
        const SquareOp<V, Op, T> op{thresholdLanes<V, T>(threshold)};
        forEachSeparable3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    } else {
        const ExtremeOp<V, Op, T, Neighbours> op{thresholdLanes<V, T>(threshold)};
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    }
}

// A coordinate text: per row, the offsets whose row lies inside the rectangle take part (the
// others are skipped for the whole row), and between the columns where each of them still lies
// inside it horizontally (the run) the row is a vector extreme over their shifted source rows.
// The columns outside the run, rows whose run is narrower than a vector, and negative thresholds
// (where a neighbourhood without the centre may put the target on either side of it) follow the
// plain rule. With t from 0 up the limit needs no centre in S: for m on the near side of c the
// saturating bound lies beyond m and leaves it.
//
// The offsets of a row are taken in chunks of kChunk source rows; the destination row holds the
// extreme of the chunks so far (the destination is another frame than the source).
template <class V, class T, class Op>
void extremeCoordinatesVector(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
                              const int32_t* coordinates, int32_t count, int32_t width, int32_t height,
                              int32_t bits) {
    using P = Packed<V, Op, T>;
    using R = typename V::V;
    constexpr int32_t k = kVectorSamples<V, T>;
    constexpr int32_t kChunk = 32;
    const int32_t pairs = count / 2;
    if (threshold < 0 || width < k) {
        extreme_coordinates_c<T, Op>(dst, dstPitch, src, srcPitch, threshold, coordinates, count, width, height, bits);
        return;
    }
    const R t = thresholdLanes<V, T>(threshold);
    const T* rows[kChunk];
    for (int32_t y = 0; y < height; ++y) {
        T* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
        // The row's offsets and their reach, in 64 bits: an offset may be anywhere in 32 bits.
        auto inRow = [&](int32_t i) { return int64_t(y) + coordinates[2 * i + 1] >= 0 && int64_t(y) + coordinates[2 * i + 1] < height; };
        int32_t active = 0;
        int64_t left = 0, right = 0;
        for (int32_t i = 0; i < pairs; ++i) {
            if (!inRow(i)) continue;
            ++active;
            left = coordinates[2 * i] < left ? coordinates[2 * i] : left;
            right = coordinates[2 * i] > right ? coordinates[2 * i] : right;
        }
        const int64_t begin = -left, end = int64_t(width) - right;  // x + dx inside for every dx
        if (active == 0 || end - begin < k) {
            extremeCoordinatesSpan<T, Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, 0,
                                          width, bits);
            continue;
        }
        const int32_t b = static_cast<int32_t>(begin), e = static_cast<int32_t>(end);
        const T* centre = advance(src, static_cast<intptr_t>(y) * srcPitch);
        // Every dx lies within (-width, width) here, so each row pointer, taken at the run's
        // start, stays inside its source row for every x of the run.
        int32_t taken = 0, next = 0;
        while (taken < active) {
            int32_t n = 0;
            for (; next < pairs && n < kChunk; ++next) {
                if (!inRow(next)) continue;
                const int64_t sy = int64_t(y) + coordinates[2 * next + 1];
                rows[n++] = advance(src, static_cast<intptr_t>(sy) * srcPitch) + (coordinates[2 * next] + b);
            }
            const bool first = taken == 0, only = first && n == active;
            taken += n;
            auto at = [&](int32_t x) __attribute__((always_inline)) {
                R m = V::load(rows[0] + (x - b));
                for (int32_t i = 1; i < n; ++i) m = P::extreme(m, V::load(rows[i] + (x - b)));
                if (!first) m = P::extreme(m, V::load(out + x));
                V::store(out + x, only ? P::limit(m, V::load(centre + x), t) : m);
            };
            for (int32_t x = b; x < e - k; x += k) at(x);
            at(e - k);
        }
        if (taken > kChunk) {  // the limit, once the extreme is complete (applying it twice is harmless)
            auto limitAt = [&](int32_t x) { V::store(out + x, P::limit(V::load(out + x), V::load(centre + x), t)); };
            for (int32_t x = b; x < e - k; x += k) limitAt(x);
            limitAt(e - k);
        }
        extremeCoordinatesSpan<T, Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, 0, b, bits);
        extremeCoordinatesSpan<T, Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, e, width,
                                      bits);
    }
}

// The mean of the members (the neighbours beyond the centre) by their count n, as the centre
// moved by the members' mean distance from it: their sum is n * c plus (inflate) or minus
// (deflate) the sum E of the distances, so the mean is c + floor(E / n) for inflate and
// c - ceil(E / n) for deflate, and the threshold rule is c moved by at most t: c + min(q, t),
// c - min(q, t). No member gives E = 0, q = 0 and the centre itself.
//
// Bytes: E sums at most eight distances in 16-bit lanes, kept as all lanes together and the odd
// bytes alone, so that the even bytes' sums come out by subtraction without any unpacking; the
// neighbours that are not members are counted in bytes (n is 8 less that count). Mean<V, Op>
// divides even and odd sums by n (1 to 8), rounding down for Grow and up for Shrink, given the
// count of the others, and gives 0 where there is no member.
//
// 16-bit samples: the same one level up. E (up to 8 x 65535) sums in 32-bit lanes, all lanes
// together and the odd words alone, the others counted in words; the quotients of the even and
// odd words come back in the low and high words of each 32-bit lane. Up to 13 bits (Narrow) E is
// at most 8 x 8191 and sums in the words themselves, split into even and odd words once.
template <class V, class Op, class T, class Mean, bool Narrow = false>
struct MeanOp {
    typename V::V t;
    Mean mean;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], T* out, int32_t x, int32_t) const {
        using P = Packed<V, Op, T>;
        using R = typename V::V;
        const R c = q[4];
        R all = V::zero(), odd = V::zero(), outside = V::zero();
        R quotients;
        if constexpr (sizeof(T) == 1) {
            unrolled<9>([&](auto i) __attribute__((always_inline)) {
                if constexpr (i != 4) {
                    const R e = P::excess(q[i], c);
                    all = V::add_16(all, e);
                    odd = V::add_16(odd, V::template srli_16<8>(e));
                    outside = V::sub_8(outside, V::maskToBytes(V::eq_8(e, V::zero())));
                }
            });
            quotients = mean(V::sub_16(all, V::template slli_16<8>(odd)), odd, outside);
            V::store(out + x, P::moved(c, V::min_u8(quotients, t)));
        } else if constexpr (Narrow) {
            unrolled<9>([&](auto i) __attribute__((always_inline)) {
                if constexpr (i != 4) {
                    const R e = P::excess(q[i], c);
                    all = V::add_16(all, e);
                    outside = V::sub_16(outside, V::zeroWords(e));
                }
            });
            quotients = mean(V::and_(all, V::set1_32(0xFFFF)), V::template srli_32<16>(all), outside);
            V::store(out + x, P::moved(c, V::min_u16(quotients, t)));
        } else {
            unrolled<9>([&](auto i) __attribute__((always_inline)) {
                if constexpr (i != 4) {
                    const R e = P::excess(q[i], c);
                    all = V::add_32(all, e);
                    odd = V::add_32(odd, V::template srli_32<16>(e));
                    outside = V::sub_16(outside, V::zeroWords(e));
                }
            });
            quotients = mean(V::sub_32(all, V::template slli_32<16>(odd)), odd, outside);
            V::store(out + x, P::moved(c, V::min_u16(quotients, t)));
        }
    }
};

// The byte means by a lookup of a reciprocal r by the count of the others, multiplied into the
// sums (s up to 8 x 255) with the unsigned high multiplication. Rounding down (Grow): r = 2^15 /
// n rounded up, into the doubled sum; r exceeds 2^15 / n by e / n with e < 7, which adds
// s * e / (2^15 * n) < 1 / n to s / n for s <= 2047: too little to reach the next integer, so
// the high half of 2s * r is floor(s / n). Rounding up (Shrink): ceil(s / n) is
// s - floor(s * (n - 1) / n), and r = 2^16 * (n - 1) / n rounded up gives that floor the same
// way (the excess s * e / 2^16 < 1 / n for s <= 255 * n), without any term added to the sums.
// Needs V::lookup16 (a byte shuffle).
template <class V, class Op>
struct TableMean {
    static constexpr bool kUp = std::is_same_v<Op, Shrink>;
    typename V::V low, high;  // the reciprocals' low and high bytes, by 8 - n (8 for no member)
    TableMean() {
        static const uint8_t downLows[16] = {0x00, 0x4A, 0x56, 0x9A, 0x00, 0xAB, 0x00, 0x00, 0};
        static const uint8_t downHighs[16] = {0x10, 0x12, 0x15, 0x19, 0x20, 0x2A, 0x40, 0x80, 0};
        static const uint8_t upLows[16] = {0x00, 0x6E, 0x56, 0xCD, 0x00, 0xAB, 0x00, 0x00, 0};
        static const uint8_t upHighs[16] = {0xE0, 0xDB, 0xD5, 0xCC, 0xC0, 0xAA, 0x80, 0x00, 0};
        low = V::broadcast16(kUp ? upLows : downLows);
        high = V::broadcast16(kUp ? upHighs : downHighs);
    }
    __attribute__((always_inline)) typename V::V operator()(typename V::V even, typename V::V odd,
                                                           typename V::V others) const {
        using R = typename V::V;
        const R lo = V::lookup16(low, others), hi = V::lookup16(high, others);
        const R lowBytes = V::set1_16(0x00FF);
        const R evenR = V::or_(V::and_(lo, lowBytes), V::template slli_16<8>(hi));
        const R oddR = V::or_(V::template srli_16<8>(lo), V::andnot(hi, lowBytes));
        R evenMean, oddMean;
        if constexpr (kUp) {
            evenMean = V::sub_16(even, V::mulhi_u16(even, evenR));
            oddMean = V::sub_16(odd, V::mulhi_u16(odd, oddR));
        } else {
            evenMean = V::mulhi_u16(V::template slli_16<1>(even), evenR);
            oddMean = V::mulhi_u16(V::template slli_16<1>(odd), oddR);
        }
        return V::or_(evenMean, V::template slli_16<8>(oddMean));
    }
};

// The byte means in single precision, for vectors without a byte shuffle for the table: a sum of
// at most 2047 by a count of at most 8 is exact as a float, and a quotient that is not an integer
// lies at least 1/8 below the next one, far more than a float's rounding, so truncating it gives
// the integer mean.
template <class V, class Op>
struct FloatMean {
    __attribute__((always_inline)) typename V::V operator()(typename V::V even, typename V::V odd,
                                                           typename V::V others) const {
        using R = typename V::V;
        // n = 8 - others; no member: a sum of 0 by 1.
        const R n = V::max_u8(V::sub_8(V::set1(8), others), V::set1(1));
        const R evenN = V::and_(n, V::set1_16(0x00FF)), oddN = V::template srli_16<8>(n);
        if constexpr (std::is_same_v<Op, Shrink>) {
            // Rounding up: (s + n - 1) / n, which leaves a sum of 0 at 0.
            const R one = V::set1_16(1);
            even = V::add_16(even, V::sub_16(evenN, one));
            odd = V::add_16(odd, V::sub_16(oddN, one));
        }
        return V::or_(divide(even, evenN), V::template slli_16<8>(divide(odd, oddN)));
    }
    // 16-bit lanes s / n, both non-negative.
    static typename V::V divide(typename V::V s, typename V::V n) {
        const auto lo = V::truncate(V::div_f32(V::toFloat(V::widenLo_16(s)), V::toFloat(V::widenLo_16(n))));
        const auto hi = V::truncate(V::div_f32(V::toFloat(V::widenHi_16(s)), V::toFloat(V::widenHi_16(n))));
        return V::packs_i32(lo, hi);
    }
};

// The 16-bit means, from the 32-bit sums of the even and odd words and the counts of the others
// in words. The count of the others, taken modulo 8, is an index i, and n = 8 - i: no member (8
// others) gives a sum of 0 by 8. Rounding up (Shrink) adds n - 1 = 7 - i to the sum first. A
// sum of at most 8 x 65535 + 7 is exact as a float. Each quotient is below 2^16 and comes back
// in its word.
template <class V, class Op, class Divide>
struct WordMean {
    Divide divide;
    __attribute__((always_inline)) typename V::V operator()(typename V::V even, typename V::V odd,
                                                           typename V::V others) const {
        using R = typename V::V;
        const R seven = V::set1_32(7);
        const R evenI = V::and_(others, seven), oddI = V::and_(V::template srli_32<16>(others), seven);
        if constexpr (std::is_same_v<Op, Shrink>) {
            even = V::add_32(even, V::sub_32(seven, evenI));
            odd = V::add_32(odd, V::sub_32(seven, oddI));
        }
        return V::or_(divide(even, evenI), V::template slli_32<16>(divide(odd, oddI)));
    }
};

// s / (8 - i) truncated, in single precision: correctly rounded, a quotient that is not an
// integer stays at least 1/8 below the next one, far more than the rounding of one below 2^16.
template <class V>
struct DivideWords {
    __attribute__((always_inline)) typename V::V operator()(typename V::V s, typename V::V i) const {
        const auto n = V::toFloat(V::sub_32(V::set1_32(8), i));
        return V::truncate(V::div_f32(V::toFloat(s), n));
    }
};

// The same by a multiplication with a reciprocal looked up by i, wordMeanReciprocal(n).
template <class V>
struct ReciprocalWords {
    typename V::F table;
    ReciprocalWords() {
        static const float reciprocals[16] = {
            wordMeanReciprocal(8), wordMeanReciprocal(7), wordMeanReciprocal(6), wordMeanReciprocal(5),
            wordMeanReciprocal(4), wordMeanReciprocal(3), wordMeanReciprocal(2), wordMeanReciprocal(1),
            wordMeanReciprocal(8), wordMeanReciprocal(7), wordMeanReciprocal(6), wordMeanReciprocal(5),
            wordMeanReciprocal(4), wordMeanReciprocal(3), wordMeanReciprocal(2), wordMeanReciprocal(1)};
        table = V::loadFloats(reciprocals);
    }
    __attribute__((always_inline)) typename V::V operator()(typename V::V s, typename V::V i) const {
        return V::truncate(V::mul_f32(V::toFloat(s), V::lookup_f32(table, i)));
    }
};

template <class V, class Op>
using FloatWordMean = WordMean<V, Op, DivideWords<V>>;
template <class V, class Op>
using ReciprocalWordMean = WordMean<V, Op, ReciprocalWords<V>>;

template <class V, class T, class Op, class Mean>
void meanVector(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
                const int32_t* coordinates, int32_t count, int32_t width, int32_t height, int32_t bits) {
    auto plain = [&] {
        mean_c<T, Op>(dst, dstPitch, src, srcPitch, threshold, coordinates, count, width, height, bits);
    };
    if (threshold < 0) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, wrapOp<V, Op, T>(threshold, bits),
                                  plain);
    } else if (sizeof(T) == 2 && bits <= 13) {
        const MeanOp<V, Op, T, Mean, true> op{thresholdLanes<V, T>(threshold), Mean()};
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    } else {
        const MeanOp<V, Op, T, Mean> op{thresholdLanes<V, T>(threshold), Mean()};
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    }
}

template <class V, class T>
constexpr MorphologyKernels<T> extremesOf() {
    return {{{&extremeVector<V, T, Shrink, SquareWindow>, &extremeVector<V, T, Shrink, HorizontalWindow>,
              &extremeVector<V, T, Shrink, VerticalWindow>, &extremeVector<V, T, Shrink, BothWindow>,
              &extremeCoordinatesVector<V, T, Shrink>},
             {&extremeVector<V, T, Grow, SquareWindow>, &extremeVector<V, T, Grow, HorizontalWindow>,
              &extremeVector<V, T, Grow, VerticalWindow>, &extremeVector<V, T, Grow, BothWindow>,
              &extremeCoordinatesVector<V, T, Grow>}},
            {}};
}
template <class V, class T, template <class, class> class Mean>
constexpr MorphologyKernels<T> meansOf(MorphologyKernels<T> k = {}) {
    k.mean[0] = &meanVector<V, T, Shrink, Mean<V, Shrink>>;
    k.mean[1] = &meanVector<V, T, Grow, Mean<V, Grow>>;
    return k;
}

}  // namespace morphology_simd

// Every morphology kernel of one instruction set, for bytes (the means through Mean) and for
// 16-bit samples (the means through WordMean). Constant-initialised (no code runs to fill it), so
// that no instruction of the set executes before a kernel is chosen.
template <class V, template <class, class> class Mean, template <class, class> class WordMean>
constexpr MorphologyVariantSet morphologySet(CpuFlag flag) {
    using namespace morphology_simd;
    return vectorSet<MorphologyKernels>(flag, meansOf<V, uint8_t, Mean>(extremesOf<V, uint8_t>()),
                                        meansOf<V, uint16_t, WordMean>(extremesOf<V, uint16_t>()));
}

// The byte means alone, for a set that adds nothing to the others' extremes nor to their 16-bit
// forms.
template <class V, template <class, class> class Mean>
constexpr MorphologyVariantSet meanSet(CpuFlag flag) {
    return vectorSet<MorphologyKernels>(flag, morphology_simd::meansOf<V, uint8_t, Mean>());
}

}  // namespace Pellix
