// The vector kernels of the morphology filters, one template per operation over the register
// width V (a struct of framework/vec), driven by the vector 3x3 driver: the maximum or minimum
// of the fixed neighbourhoods, the same over the shifted rows of a coordinate text, and the mean
// of the brighter or darker neighbours. Each instruction-set file instantiates the whole set
// through morphologyVariants<V>(); include this only there.
#pragma once

#include <type_traits>

#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"
#include "framework/window3x3_vector.h"

namespace Pellix {

namespace morphology_simd {

// Grow (expand, inflate) and Shrink (inpand, deflate) on bytes. For the extremes, `limit` is the
// threshold rule for a target a on the side of the centre c it moves to, with t from 0 to 255:
// the saturating c + t (c - t) is exact whenever the rule picks it, since a lies beyond it.
// `wrap` is the rule for a negative t, where the target is always further than t (it never lies
// on the other side of c) and the result is the low 8 bits of c + t (c - t).
template <class V, class Op>
struct Packed;
template <class V>
struct Packed<V, Grow> {
    using T = typename V::V;
    static T extreme(T a, T b) { return V::max_u8(a, b); }
    static T limit(T a, T c, T t) { return V::min_u8(a, V::adds_u8(c, t)); }
    static T wrap(T c, T t) { return V::add_8(c, t); }
    // For the means: how far v lies beyond c (0 unless it is a member), and c moved by d.
    static T excess(T v, T c) { return V::subs_u8(v, c); }
    static T moved(T c, T d) { return V::add_8(c, d); }
};
template <class V>
struct Packed<V, Shrink> {
    using T = typename V::V;
    static T extreme(T a, T b) { return V::min_u8(a, b); }
    static T limit(T a, T c, T t) { return V::max_u8(a, V::subs_u8(c, t)); }
    static T wrap(T c, T t) { return V::sub_8(c, t); }
    static T excess(T v, T c) { return V::subs_u8(c, v); }
    static T moved(T c, T d) { return V::sub_8(c, d); }
};

// A threshold of 255 or more imposes no limit, so it acts as 255. (Static: each instruction-set
// file keeps its own copy.)
static inline __attribute__((always_inline)) uint8_t thresholdByte(int32_t threshold) {
    return static_cast<uint8_t>(threshold > 255 ? 255 : threshold);
}

// A negative threshold, for every operation whose target never lies on the other side of the
// centre (the fixed neighbourhoods hold the centre; a mean of brighter samples is brighter).
template <class V, class Op>
struct WrapOp {
    typename V::V t;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], uint8_t* out, int32_t x,
                                                   int32_t) const {
        V::store(out + x, Packed<V, Op>::wrap(q[4], t));
    }
};

// The extreme of the window's centre and the positions Taps of a fixed neighbourhood.
template <class V, class Op, class Neighbours>
struct ExtremeOp;
template <class V, class Op, int... Taps>
struct ExtremeOp<V, Op, Window<Taps...>> {
    typename V::V t;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], uint8_t* out, int32_t x,
                                                   int32_t) const {
        using P = Packed<V, Op>;
        typename V::V m = q[4];
        ((m = P::extreme(m, q[Taps])), ...);
        V::store(out + x, P::limit(m, q[4], t));
    }
};

// The square neighbourhood is the extreme across the row of the extremes down the columns.
template <class V, class Op>
struct SquareOp {
    typename V::V t;
    __attribute__((always_inline)) typename V::V vertical(typename V::V up, typename V::V mid,
                                                          typename V::V down) const {
        using P = Packed<V, Op>;
        return P::extreme(P::extreme(up, mid), down);
    }
    __attribute__((always_inline)) void horizontal(typename V::V left, typename V::V v, typename V::V right,
                                                   typename V::V mid, uint8_t* out, int32_t x, int32_t) const {
        using P = Packed<V, Op>;
        V::store(out + x, P::limit(P::extreme(P::extreme(left, v), right), mid, t));
    }
};

template <class Neighbours>
inline constexpr bool isSquare = false;
template <>
inline constexpr bool isSquare<SquareWindow> = true;

template <class V, class Op, class Neighbours>
void extremeVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t threshold,
                   const int32_t* coordinates, int32_t count, int32_t width, int32_t height) {
    auto plain = [&] { extreme_c<Op, Neighbours>(dst, dstPitch, src, srcPitch, threshold, coordinates, count, width, height); };
    if (threshold < 0) {
        const WrapOp<V, Op> op{V::set1(static_cast<uint8_t>(threshold))};
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    } else if constexpr (isSquare<Neighbours>) {
        const SquareOp<V, Op> op{V::set1(thresholdByte(threshold))};
        forEachSeparable3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    } else {
        const ExtremeOp<V, Op, Neighbours> op{V::set1(thresholdByte(threshold))};
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    }
}

// A coordinate text: per row, the offsets whose row lies inside the rectangle take part (the
// others are skipped for the whole row), and between the columns where each of them still lies
// inside it horizontally (the run) the row is a vector extreme over their shifted source rows.
// The columns outside the run, rows whose run is narrower than a vector, and negative thresholds
// (where a neighbourhood without the centre may put the target on either side of it) follow the
// plain rule. With t from 0 to 255 the limit needs no centre in S: for m on the near side of c
// the saturating bound lies beyond m and leaves it.
//
// The offsets of a row are taken in chunks of kChunk source rows; the destination row holds the
// extreme of the chunks so far (the destination is another frame than the source).
template <class V, class Op>
void extremeCoordinatesVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                              int32_t threshold, const int32_t* coordinates, int32_t count, int32_t width,
                              int32_t height) {
    using P = Packed<V, Op>;
    using T = typename V::V;
    constexpr int32_t k = V::kBytes;
    constexpr int32_t kChunk = 32;
    const int32_t pairs = count / 2;
    if (threshold < 0 || width < k) {
        extreme_coordinates_c<Op>(dst, dstPitch, src, srcPitch, threshold, coordinates, count, width, height);
        return;
    }
    const T t = V::set1(thresholdByte(threshold));
    const uint8_t* rows[kChunk];
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstPitch;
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
            extremeCoordinatesSpan<Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, 0, width);
            continue;
        }
        const int32_t b = static_cast<int32_t>(begin), e = static_cast<int32_t>(end);
        const uint8_t* centre = src + static_cast<intptr_t>(y) * srcPitch;
        // Every dx lies within (-width, width) here, so each row pointer, taken at the run's
        // start, stays inside its source row for every x of the run.
        int32_t taken = 0, next = 0;
        while (taken < active) {
            int32_t n = 0;
            for (; next < pairs && n < kChunk; ++next) {
                if (!inRow(next)) continue;
                const int64_t sy = int64_t(y) + coordinates[2 * next + 1];
                rows[n++] = src + static_cast<intptr_t>(sy) * srcPitch + (coordinates[2 * next] + b);
            }
            const bool first = taken == 0, only = first && n == active;
            taken += n;
            auto at = [&](int32_t x) __attribute__((always_inline)) {
                T m = V::load(rows[0] + (x - b));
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
        extremeCoordinatesSpan<Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, 0, b);
        extremeCoordinatesSpan<Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, e, width);
    }
}

// The mean of the members (the neighbours beyond the centre) by their count n, as the centre
// moved by the members' mean distance from it: their sum is n * c plus (inflate) or minus
// (deflate) the sum E of the distances, so the mean is c + floor(E / n) for inflate and
// c - ceil(E / n) for deflate, and the threshold rule is c moved by at most t: c + min(q, t),
// c - min(q, t). No member gives E = 0, q = 0 and the centre itself. E sums at most eight
// distances in 16-bit lanes, kept as all lanes together and the odd bytes alone, so that the
// even bytes' sums come out by subtraction without any unpacking; the neighbours that are not
// members are counted in bytes (n is 8 less that count). Mean<V, Op> divides even and odd sums
// by n (1 to 8), rounding down for Grow and up for Shrink, given the count of the others, and
// gives 0 where there is no member.
template <class V, class Op, class Mean>
struct MeanOp {
    typename V::V t;
    Mean mean;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], uint8_t* out, int32_t x,
                                                   int32_t) const {
        using P = Packed<V, Op>;
        using T = typename V::V;
        const T c = q[4];
        T all = V::zero(), odd = V::zero(), outside = V::zero();
        unrolled<9>([&](auto i) __attribute__((always_inline)) {
            if constexpr (i != 4) {
                const T e = P::excess(q[i], c);
                all = V::add_16(all, e);
                odd = V::add_16(odd, V::template srli_16<8>(e));
                outside = V::sub_8(outside, V::maskToBytes(V::eq_8(e, V::zero())));
            }
        });
        const T even = V::sub_16(all, V::template slli_16<8>(odd));
        V::store(out + x, P::moved(c, V::min_u8(mean(even, odd, outside), t)));
    }
};

// The means by a lookup of a reciprocal r by the count of the others, multiplied into the sums
// (s up to 8 x 255) with the unsigned high multiplication. Rounding down (Grow): r = 2^15 / n
// rounded up, into the doubled sum; r exceeds 2^15 / n by e / n with e < 7, which adds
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
        using T = typename V::V;
        const T lo = V::lookup16(low, others), hi = V::lookup16(high, others);
        const T lowBytes = V::set1_16(0x00FF);
        const T evenR = V::or_(V::and_(lo, lowBytes), V::template slli_16<8>(hi));
        const T oddR = V::or_(V::template srli_16<8>(lo), V::andnot(hi, lowBytes));
        T evenMean, oddMean;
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

// The means in single precision, for vectors without a byte shuffle for the table: a sum of at
// most 2047 by a count of at most 8 is exact as a float, and a quotient that is not an integer
// lies at least 1/8 below the next one, far more than a float's rounding, so truncating it gives
// the integer mean.
template <class V, class Op>
struct FloatMean {
    __attribute__((always_inline)) typename V::V operator()(typename V::V even, typename V::V odd,
                                                           typename V::V others) const {
        using T = typename V::V;
        // n = 8 - others; no member: a sum of 0 by 1.
        const T n = V::max_u8(V::sub_8(V::set1(8), others), V::set1(1));
        const T evenN = V::and_(n, V::set1_16(0x00FF)), oddN = V::template srli_16<8>(n);
        if constexpr (std::is_same_v<Op, Shrink>) {
            // Rounding up: (s + n - 1) / n, which leaves a sum of 0 at 0.
            const T one = V::set1_16(1);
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

template <class V, class Op, class Mean>
void meanVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t threshold,
                const int32_t* coordinates, int32_t count, int32_t width, int32_t height) {
    auto plain = [&] { mean_c<Op>(dst, dstPitch, src, srcPitch, threshold, coordinates, count, width, height); };
    if (threshold < 0) {
        const WrapOp<V, Op> op{V::set1(static_cast<uint8_t>(threshold))};
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    } else {
        const MeanOp<V, Op, Mean> op{V::set1(thresholdByte(threshold)), Mean()};
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    }
}

}  // namespace morphology_simd

// Every morphology kernel of one instruction set. Constant-initialised (no code runs to fill
// it), so that no instruction of the set executes before a kernel is chosen.
template <class V, template <class, class> class Mean>
constexpr MorphologyVariantSet morphologySet(CpuFlag flag) {
    using namespace morphology_simd;
    return vectorSet<MorphologyKernels>(
        flag, {{{&extremeVector<V, Shrink, SquareWindow>, &extremeVector<V, Shrink, HorizontalWindow>,
              &extremeVector<V, Shrink, VerticalWindow>, &extremeVector<V, Shrink, BothWindow>,
              &extremeCoordinatesVector<V, Shrink>},
             {&extremeVector<V, Grow, SquareWindow>, &extremeVector<V, Grow, HorizontalWindow>,
              &extremeVector<V, Grow, VerticalWindow>, &extremeVector<V, Grow, BothWindow>,
              &extremeCoordinatesVector<V, Grow>}},
            {&meanVector<V, Shrink, Mean<V, Shrink>>, &meanVector<V, Grow, Mean<V, Grow>>}});
}

// The means alone, for a set that adds nothing to the others' extremes.
template <class V, template <class, class> class Mean>
constexpr MorphologyVariantSet meanSet(CpuFlag flag) {
    using namespace morphology_simd;
    return vectorSet<MorphologyKernels>(
        flag, {{}, {&meanVector<V, Shrink, Mean<V, Shrink>>, &meanVector<V, Grow, Mean<V, Grow>>}});
}

}  // namespace Pellix
