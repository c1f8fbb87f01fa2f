// The vector kernels of px_mappedblur over the register width V (a struct of framework/vec),
// driven by the vector 3x3 driver. On bytes, for the blocks mappedBlurVectorIsExact accepts:
// every weighted sum then fits 16-bit lanes (at most 255 * 128). On 16-bit samples, in their own
// 16-bit lanes where the block's sums cannot leave them at the clip's depth, else in 32-bit
// lanes. Include this only from the instruction-set files.
#pragma once

#include <algorithm>
#include <climits>

#include "filters/neighbourhood/division_simd.h"
#include "filters/neighbourhood/mapped_blur.h"
#include "filters/neighbourhood/weighted_sum_simd.h"
#include "framework/window3x3_vector.h"

namespace Pellix {

namespace mapped_blur_simd {

// Which neighbours are close to the centre p: with r = m - 1, those from p - r to p + r
// (saturating at 0 and the largest sample), that is q itself when q is clamped to that range; a
// map sample of 0 admits only samples equal to p, which `exact` then rules out too (replace needs
// no such care: a neighbour equal to p counts as p either way). S is the sample type: bytes or
// 16-bit words.
template <class V, class S = uint8_t>
struct Closeness {
    using T = typename V::V;
    static constexpr bool kWords = sizeof(S) == 2;
    T lo, hi, mapNonZero;
    Closeness(T p, T m) {
        if constexpr (kWords) {
            const T r = V::subs_u16(m, V::set1_16(1));
            lo = V::subs_u16(p, r);
            hi = V::adds_u16(p, r);
            mapNonZero = V::xor_(V::zeroWords(m), V::ones());
        } else {
            const T r = V::subs_u8(m, V::set1(1));
            lo = V::subs_u8(p, r);
            hi = V::adds_u8(p, r);
            mapNonZero = V::xor_(V::maskToBytes(V::eq_8(m, V::zero())), V::ones());
        }
    }
    typename V::M close(T q) const {
        if constexpr (kWords) return V::eq_16(V::max_u16(V::min_u16(q, hi), lo), q);
        else return V::eq_8(V::max_u8(V::min_u8(q, hi), lo), q);
    }
    // All ones in the sample's lane where close.
    T exact(T q) const {
        if constexpr (kWords) return V::and_(V::maskToWords(close(q)), mapNonZero);
        else return V::and_(V::maskToBytes(close(q)), mapNonZero);
    }
    // Replace's values: q where close, p elsewhere.
    T replaced(T q, T p) const {
        if constexpr (kWords) return V::select16(close(q), q, p);
        else return V::select(close(q), q, p);
    }
};

template <class V, class = void>
struct HasMaddubs {
    static constexpr bool value = false;
};
template <class V>
struct HasMaddubs<V, decltype((void)V::maddubs_16(V::zero(), V::zero()))> {
    static constexpr bool value = true;
};

// The weighted sum of nine byte vectors (s[4] the centre's) in 16-bit lanes, the halves of
// widenLo and widenHi. With a byte multiply-add, adjacent taps go in pairs, their weights as
// signed bytes (mappedBlurVectorIsExact keeps them within -128..127, and a pair's sum within
// 255 * 128, so nothing saturates); otherwise every tap is widened and multiplied.
template <class V>
struct WeightedSum {
    using T = typename V::V;
    T w[9];
    explicit WeightedSum(const int16_t (&c)[9]) {
        if constexpr (HasMaddubs<V>::value) {
            for (int i = 0; i < 9; i += 2) {
                const uint32_t next = i + 1 < 9 ? static_cast<uint8_t>(c[i + 1]) : 0;
                w[i] = V::set1_16(static_cast<int16_t>((next << 8) | static_cast<uint8_t>(c[i])));
            }
        } else {
            for (int i = 0; i < 9; ++i) w[i] = V::set1_16(c[i]);
        }
    }
    __attribute__((always_inline)) void operator()(const T (&s)[9], T& lo, T& hi) const {
        lo = hi = V::zero();
        if constexpr (HasMaddubs<V>::value) {
            unrolled<5>([&](auto pair) __attribute__((always_inline)) {
                constexpr int i = 2 * pair;
                T next = V::zero();  // the last tap has no partner
                if constexpr (i + 1 < 9) next = s[i + 1];
                lo = V::add_16(lo, V::maddubs_16(V::interleaveLo8(s[i], next), w[i]));
                hi = V::add_16(hi, V::maddubs_16(V::interleaveHi8(s[i], next), w[i]));
            });
        } else {
            unrolled<9>([&](auto i) __attribute__((always_inline)) {
                lo = V::add_16(lo, V::mullo_16(V::widenLo(s[i]), w[i]));
                hi = V::add_16(hi, V::mullo_16(V::widenHi(s[i]), w[i]));
            });
        }
    }
};

template <class V, class S = uint8_t>
struct MapRows {
    const S* map;
    int32_t mapPitch;
    typename V::V at(int32_t x, int32_t y) const {
        return V::load(reinterpret_cast<const S*>(reinterpret_cast<const uint8_t*>(map) +
                                                  static_cast<intptr_t>(y) * mapPitch) + x);
    }
};

// Replace: E = the sum of the weights times the close neighbours or the centre. With d = |n|
// from 1 to 128 (a negative n divides -E by d instead) and h = d / 2, the result is 0 when
// E + h <= 0, else (E + h) / d at most 255: E is first raised to -h and then capped so that
// E + h stays below 256 * d, which keeps the dividend under 2^15 and the quotient the same.
template <class V, bool PowerOfTwo>
struct ReplaceOp {
    using T = typename V::V;
    WeightedSum<V> sum;
    T half, lowest, cap;
    Divide15<V, PowerOfTwo> divide;
    MapRows<V> map;

    static int16_t sign(const Coefficients3x3& k) { return k.n < 0 ? -1 : 1; }
    static Coefficients3x3 signed_(const Coefficients3x3& k) {
        Coefficients3x3 s = k;
        for (int16_t& c : s.c) c = static_cast<int16_t>(c * sign(k));
        return s;
    }
    ReplaceOp(const Coefficients3x3& k, MapRows<V> rows)
        : sum(signed_(k).c), divide(k.n * sign(k)), map(rows) {
        const int32_t d = k.n * sign(k);
        half = V::set1_16(static_cast<int16_t>(d / 2));
        lowest = V::set1_16(static_cast<int16_t>(-(d / 2)));
        cap = V::set1_16(static_cast<int16_t>(256 * d - 1 - d / 2));
    }
    __attribute__((always_inline)) T finish(T e) const {
        return divide(V::add_16(V::min_i16(V::max_i16(e, lowest), cap), half));
    }
    __attribute__((always_inline)) void operator()(const T (&q)[9], uint8_t* out, int32_t x, int32_t y) const {
        const T p = q[4];
        const Closeness<V> near(p, map.at(x, y));
        T s[9];
        unrolled<9>([&](auto i) __attribute__((always_inline)) { s[i] = i == 4 ? p : near.replaced(q[i], p); });
        T lo, hi;
        sum(s, lo, hi);
        V::store(out + x, V::pack16(finish(lo), finish(hi)));
    }
};

// Dump: the weight u of the centre and the close neighbours, their weighted sum v, and
// (v + u / 2) / u, truncated like the plain kernel's integer division: through single
// precision, which holds every |v| < 2^15 exactly and rounds no quotient of |u| <= 128 across an
// integer. A weight of 0 keeps the centre (it is divided by 1 on the way, to stay finite).
// u is summed in bytes, which wrap: with magnitudes adding up to at most 128 it lies in 0..128
// when no weight is negative (SignedWeights false: the byte read unsigned), and otherwise in
// -127..127 (read signed).
template <class V, bool SignedWeights>
struct DumpOp {
    using T = typename V::V;
    WeightedSum<V> sum;
    T weight[9];
    MapRows<V> map;

    DumpOp(const Coefficients3x3& k, MapRows<V> rows) : sum(k.c), map(rows) {
        for (int i = 0; i < 9; ++i) weight[i] = V::set1(static_cast<uint8_t>(k.c[i]));
    }
    static T divide(T v, T u) {
        const T x = V::add_16(v, V::template srai_16<1>(V::add_16(u, V::template srli_16<15>(u))));
        auto part = [](T a, T b) { return V::truncate(V::div_f32(V::toFloat(a), V::toFloat(b))); };
        return V::packs_i32(part(V::widenLo_i16(x), V::widenLo_i16(u)), part(V::widenHi_i16(x), V::widenHi_i16(u)));
    }
    static T widen(T bytes, bool high) {
        const T u = high ? V::widenHi(bytes) : V::widenLo(bytes);
        if constexpr (!SignedWeights) return u;
        const T signBit = V::set1_16(0x80);
        return V::sub_16(V::xor_(u, signBit), signBit);
    }
    __attribute__((always_inline)) void operator()(const T (&q)[9], uint8_t* out, int32_t x, int32_t y) const {
        const T p = q[4];
        const Closeness<V> near(p, map.at(x, y));
        T taken[9];
        T u = weight[4];
        unrolled<9>([&](auto i) __attribute__((always_inline)) {
            if constexpr (i == 4) {
                taken[i] = p;
            } else {
                const T close = near.exact(q[i]);
                taken[i] = V::and_(q[i], close);
                u = V::add_8(u, V::and_(weight[i], close));
            }
        });
        const typename V::M noWeight = V::eq_8(u, V::zero());
        const T d = V::sub_8(u, V::maskToBytes(noWeight));  // 1 where u is 0
        T vLo, vHi;
        sum(taken, vLo, vHi);
        const T blurred = V::pack16(divide(vLo, widen(d, false)), divide(vHi, widen(d, true)));
        V::store(out + x, V::select(noWeight, p, blurred));
    }
};

template <class V>
void replaceVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* map,
                   int32_t mapPitch, const Coefficients3x3* k, int32_t width, int32_t height, int32_t) {
    auto plain = [&] { mappedBlurReplace_c(dst, dstPitch, src, srcPitch, map, mapPitch, k, width, height, 8); };
    const MapRows<V> rows{map, mapPitch};
    if (Divide15<V, true>::isPowerOfTwo(k->n < 0 ? -int32_t(k->n) : k->n)) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, ReplaceOp<V, true>(*k, rows), plain);
    } else {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, ReplaceOp<V, false>(*k, rows), plain);
    }
}

template <class V>
void dumpVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* map,
                int32_t mapPitch, const Coefficients3x3* k, int32_t width, int32_t height, int32_t) {
    auto plain = [&] { mappedBlurDump_c(dst, dstPitch, src, srcPitch, map, mapPitch, k, width, height, 8); };
    const MapRows<V> rows{map, mapPitch};
    bool negative = false;
    for (int16_t c : k->c) negative |= c < 0;
    if (negative) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, DumpOp<V, true>(*k, rows), plain);
    } else {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, DumpOp<V, false>(*k, rows), plain);
    }
}

// --- 16-bit samples ---------------------------------------------------------------------------
//
// A block's sums reach at most reach * max (weightedSumReach, max the largest sample): within
// 32767 they are summed in the samples' 16-bit lanes, within 2^31 - 1 (less the reach, for dump's
// rounding) in 32-bit lanes, and beyond that the plain kernel runs.

// Closeness in the 16-bit lanes of either mode, where every sample is below 2^15 (a block of
// zeros, whose sums are all 0 whatever is close, takes them at any depth): a neighbour's
// difference from the centre, d = q - p, fits a signed word, and the neighbour is close exactly
// where |d| < m, which none is where m is 0. The map sample is brought down to 2^15 - 1 to
// compare as a signed word, which still admits every neighbour (|d| < 2^15 - 1 below 15 bits).
template <class V>
struct WordCloseness {
    using T = typename V::V;
    T p, m;
    WordCloseness(T centre, T map) : p(centre), m(V::min_u16(map, V::set1_16(32767))) {}
    T difference(T q) const { return V::sub_16(q, p); }
    typename V::M close(T d) const { return V::gt_i16(m, V::abs_i16(d)); }
};

// Replace in 16-bit lanes: with K the sum of the weights, E = K * p plus c * d over the close
// neighbours (WordCloseness), so that the window is read once per neighbour (a subtraction) and
// no selection is made. With Uniform (every weight c[0], the box among them) the differences are summed first
// and multiplied once. Then ReplaceOp's rule on the words, the cap also keeping the dividend
// within 2^15 - 1, and the quotient brought down to max.
template <class V, bool PowerOfTwo, bool Uniform>
struct ReplaceWordsOp {
    using T = typename V::V;
    T c[9];
    T total, half, lowest, cap, max;
    Divide15<V, PowerOfTwo> divide;
    MapRows<V, uint16_t> map;

    static bool isUniform(const Coefficients3x3& k) {
        for (int16_t w : k.c) if (w != k.c[0]) return false;
        return true;
    }
    ReplaceWordsOp(const Coefficients3x3& k, int32_t largest, MapRows<V, uint16_t> rows)
        : divide(k.n < 0 ? -int32_t(k.n) : k.n), map(rows) {
        const Coefficients3x3 w = ReplaceOp<V, PowerOfTwo>::signed_(k);
        int32_t sum = 0;
        for (int i = 0; i < 9; ++i) {
            c[i] = V::set1_16(w.c[i]);
            sum += w.c[i];
        }
        total = V::set1_16(static_cast<int16_t>(sum));  // wraps as the lanes do
        const int32_t d = k.n < 0 ? -int32_t(k.n) : k.n;
        half = V::set1_16(static_cast<int16_t>(d / 2));
        lowest = V::set1_16(static_cast<int16_t>(-(d / 2)));
        cap = V::set1_16(static_cast<int16_t>(std::min<int64_t>(int64_t{largest + 1} * d - 1, 32767) - d / 2));
        max = V::set1_16(static_cast<int16_t>(largest));
    }
    __attribute__((always_inline)) void operator()(const T (&q)[9], uint16_t* out, int32_t x, int32_t y) const {
        const T p = q[4];
        const WordCloseness<V> near(p, map.at(x, y));
        T e;
        if constexpr (Uniform) {
            T s = V::zero();
            unrolled<9>([&](auto i) __attribute__((always_inline)) {
                if constexpr (i != 4) {
                    const T d = near.difference(q[i]);
                    s = V::addWhere16(near.close(d), s, d);
                }
            });
            e = V::add_16(V::mullo_16(p, total), V::mullo_16(s, c[0]));
        } else {
            e = V::mullo_16(p, total);
            unrolled<9>([&](auto i) __attribute__((always_inline)) {
                if constexpr (i != 4) {
                    const T d = near.difference(q[i]);
                    e = V::addWhere16(near.close(d), e, V::mullo_16(d, c[i]));
                }
            });
        }
        e = V::min_i16(V::max_i16(e, lowest), cap);
        // Unsigned: a block of zeros takes these lanes even at 16 bits, where max is 0xFFFF.
        V::store(out + x, V::min_u16(divide(V::add_16(e, half)), max));
    }
};

// Replace in 32-bit lanes: E negated for a negative n, raised to -h, capped at (max + 1) * d - 1 - h
// (below 2^31), then (E + h) / d, at most max.
template <class V, bool Biased, bool PowerOfTwo>
struct ReplaceWideOp {
    using T = typename V::V;
    PairSum<V, Biased> sum;
    T sign, half, lowest, cap;
    Divide31<V, PowerOfTwo> divide;
    MapRows<V, uint16_t> map;

    ReplaceWideOp(const Coefficients3x3& k, int32_t largest, MapRows<V, uint16_t> rows)
        : sum(k.c), divide(k.n < 0 ? -int32_t(k.n) : k.n), map(rows) {
        const int32_t d = k.n < 0 ? -int32_t(k.n) : k.n;
        sign = V::set1_32(k.n < 0 ? -1 : 0);
        half = V::set1_32(d / 2);
        lowest = V::set1_32(-(d / 2));
        cap = V::set1_32(static_cast<int32_t>(int64_t{largest + 1} * d - 1 - d / 2));
    }
    __attribute__((always_inline)) T finish(T e) const {
        e = V::sub_32(V::xor_(e, sign), sign);
        return divide(V::add_32(V::min_i32(V::max_i32(e, lowest), cap), half));
    }
    __attribute__((always_inline)) void operator()(const T (&q)[9], uint16_t* out, int32_t x, int32_t y) const {
        const T p = q[4];
        const Closeness<V, uint16_t> near(p, map.at(x, y));
        T s[9];
        unrolled<9>([&](auto i) __attribute__((always_inline)) { s[i] = i == 4 ? p : near.replaced(q[i], p); });
        T lo, hi;
        sum(s, lo, hi);
        V::store(out + x, V::packus_i32(finish(lo), finish(hi)));
    }
};

// Dump on words: the close neighbours (0 for the others) and, where no weight remains, p.
template <class V>
struct DumpWords {
    using T = typename V::V;
    T taken[9];
    T close[9];  // all ones where close; the centre always
    DumpWords(const T (&q)[9], T m) {
        const Closeness<V, uint16_t> near(q[4], m);
        unrolled<9>([&](auto i) __attribute__((always_inline)) {
            close[i] = i == 4 ? V::ones() : near.exact(q[i]);
            taken[i] = V::and_(q[i], close[i]);
        });
    }
    // blurred where noWeight is clear (0xFFFF/0 words), p where it is set.
    static T orCentre(T noWeight, T p, T blurred) { return V::or_(V::and_(noWeight, p), V::andnot(blurred, noWeight)); }
};

// Dump in 16-bit lanes: the close neighbours (WordCloseness) and their weights, v and u summed
// in the lanes (|u| stays within the reach), then (v + u / 2) / u in single precision as DumpOp
// does, clamped to 0..max; where no weight remains, p.
template <class V>
struct DumpWordsOp {
    using T = typename V::V;
    WordSum<V> sum;
    T weight[9];
    T max;
    MapRows<V, uint16_t> map;

    DumpWordsOp(const Coefficients3x3& k, int32_t largest, MapRows<V, uint16_t> rows)
        : sum(k.c), max(V::set1_16(static_cast<int16_t>(largest))), map(rows) {
        for (int i = 0; i < 9; ++i) weight[i] = V::set1_16(k.c[i]);
    }
    static T divide(T x, T d) { return V::truncate(V::div_f32(V::toFloat(x), V::toFloat(d))); }
    __attribute__((always_inline)) void operator()(const T (&q)[9], uint16_t* out, int32_t x, int32_t y) const {
        const WordCloseness<V> near(q[4], map.at(x, y));
        T taken[9];
        T u = weight[4];
        unrolled<9>([&](auto i) __attribute__((always_inline)) {
            if constexpr (i == 4) {
                taken[i] = q[i];
            } else {
                const typename V::M close = near.close(near.difference(q[i]));
                taken[i] = V::and_(q[i], V::maskToWords(close));
                u = V::addWhere16(close, u, weight[i]);
            }
        });
        const T noWeight = V::zeroWords(u);
        const T d = V::sub_16(u, noWeight);  // 1 where u is 0
        const T v = sum(taken);
        const T halfU = V::template srai_16<1>(V::add_16(u, V::template srli_16<15>(u)));
        auto part = [&](bool high) {
            const T v32 = high ? V::widenHi_i16(v) : V::widenLo_i16(v);
            const T h32 = high ? V::widenHi_i16(halfU) : V::widenLo_i16(halfU);
            return divide(V::add_32(v32, h32), high ? V::widenHi_i16(d) : V::widenLo_i16(d));
        };
        const T blurred = V::min_i16(V::max_i16(V::packs_i32(part(false), part(true)), V::zero()), max);
        V::store(out + x, DumpWords<V>::orCentre(noWeight, q[4], blurred));
    }
};

// Dump in 32-bit lanes: v from the close neighbours, u from the weights of the close ones (the
// same multiply-add over 0/1 words), and (v + u / 2) / u in double precision, clamped to 0..max.
template <class V, bool Biased>
struct DumpWideOp {
    using T = typename V::V;
    PairSum<V, Biased> sum;
    PairSum<V, false> weights;
    T max;
    MapRows<V, uint16_t> map;

    DumpWideOp(const Coefficients3x3& k, int32_t largest, MapRows<V, uint16_t> rows)
        : sum(k.c), weights(k.c), max(V::set1_16(static_cast<int16_t>(largest))), map(rows) {}
    static T quotient(T v, T u) {
        const T x = V::add_32(v, V::template srai_32<1>(V::add_32(u, V::template srli_32<31>(u))));
        return V::divTrunc_i32(x, V::sub_32(u, V::zeroDwords(u)));  // u of 0 divides by 1
    }
    __attribute__((always_inline)) void operator()(const T (&q)[9], uint16_t* out, int32_t x, int32_t y) const {
        const DumpWords<V> w(q, map.at(x, y));
        T ones[9];
        const T one = V::set1_16(1);
        unrolled<9>([&](auto i) __attribute__((always_inline)) { ones[i] = V::and_(w.close[i], one); });
        T vLo, vHi, uLo, uHi;
        sum(w.taken, vLo, vHi);
        weights(ones, uLo, uHi);
        const T noWeight = V::packs_i32(V::zeroDwords(uLo), V::zeroDwords(uHi));
        const T blurred = V::min_u16(V::packus_i32(quotient(vLo, uLo), quotient(vHi, uHi)), max);
        V::store(out + x, DumpWords<V>::orCentre(noWeight, q[4], blurred));
    }
};

// Which lanes a 16-bit call sums in: 16 for words, 32 for 32-bit lanes, 0 for the plain kernel.
inline int lanesFor(const Coefficients3x3& k, int32_t bits) {
    const int64_t reach = weightedSumReach(k);
    const int64_t max = sampleMax(bits);
    return reach * max <= 32767 ? 16 : reach * (max + 1) <= INT32_MAX ? 32 : 0;
}

// The 16-bit kernel of either mode.
template <class V, MappedBlurMode Mode>
void blurVector16(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch, const uint16_t* map,
                  int32_t mapPitch, const Coefficients3x3* k, int32_t width, int32_t height, int32_t bits) {
    constexpr bool replace = Mode == MappedBlurMode::Replace;
    auto plain = [&] {
        (replace ? &mappedBlurReplace_c<uint16_t> : &mappedBlurDump_c<uint16_t>)(dst, dstPitch, src, srcPitch, map,
                                                                                 mapPitch, k, width, height, bits);
    };
    auto run = [&](const auto& op) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    };
    const MapRows<V, uint16_t> rows{map, mapPitch};
    const int32_t max = sampleMax(bits);
    const bool powerOfTwo = Divide15<V, true>::isPowerOfTwo(k->n < 0 ? -int32_t(k->n) : k->n);
    const int lanes = lanesFor(*k, bits);
    const bool biased = bits == 16;  // the multiply-add takes signed words
    if (lanes == 16) {
        if constexpr (replace) {
            withBool(powerOfTwo, [&](auto shift) {
                constexpr bool p2 = decltype(shift)::value;
                withBool(ReplaceWordsOp<V, p2, true>::isUniform(*k), [&](auto uniform) {
                    run(ReplaceWordsOp<V, p2, decltype(uniform)::value>(*k, max, rows));
                });
            });
        } else {
            run(DumpWordsOp<V>(*k, max, rows));
        }
    } else if (lanes == 32) {
        withBool(biased, [&](auto b) {
            if constexpr (replace) {
                withBool(powerOfTwo, [&](auto shift) {
                    run(ReplaceWideOp<V, decltype(b)::value, decltype(shift)::value>(*k, max, rows));
                });
            } else {
                run(DumpWideOp<V, decltype(b)::value>(*k, max, rows));
            }
        });
    } else {
        plain();
    }
}

}  // namespace mapped_blur_simd

// The kernels of one instruction set, constant-initialised (see morphology_simd.h); Bytes only
// leaves the 16-bit ones out (a set whose instructions add nothing to them).
template <class V, bool BytesOnly = false>
constexpr MappedBlurVariantSet mappedBlurSet(CpuFlag flag) {
    using namespace mapped_blur_simd;
    if constexpr (BytesOnly) return vectorSet<MappedBlurKernels>(flag, {{&replaceVector<V>, &dumpVector<V>}});
    else
        return vectorSet<MappedBlurKernels>(flag, {{&replaceVector<V>, &dumpVector<V>}},
                                            {{&blurVector16<V, MappedBlurMode::Replace>,
                                              &blurVector16<V, MappedBlurMode::Dump>}});
}

}  // namespace Pellix
