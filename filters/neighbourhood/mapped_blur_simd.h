// The vector kernels of px_mappedblur over the register width V (a struct of framework/vec),
// driven by the vector 3x3 driver, for the blocks mappedBlurVectorIsExact accepts: every
// weighted sum then fits 16-bit lanes (at most 255 * 128). Include this only from the
// instruction-set files.
#pragma once

#include "filters/neighbourhood/division_simd.h"
#include "filters/neighbourhood/mapped_blur.h"
#include "framework/window3x3_vector.h"

namespace Pellix {

namespace mapped_blur_simd {

// Which neighbours are close to the centre p: with r = m - 1, those from p - r to p + r
// (saturating at 0 and 255), that is q itself when q is clamped to that range; a map sample of
// 0 admits only samples equal to p, which `exact` then rules out too (replace needs no such
// care: a neighbour equal to p counts as p either way).
template <class V>
struct Closeness {
    using T = typename V::V;
    T lo, hi, mapNonZero;
    Closeness(T p, T m) {
        const T r = V::subs_u8(m, V::set1(1));
        lo = V::subs_u8(p, r);
        hi = V::adds_u8(p, r);
        mapNonZero = V::xor_(V::maskToBytes(V::eq_8(m, V::zero())), V::ones());
    }
    typename V::M close(T q) const { return V::eq_8(V::max_u8(V::min_u8(q, hi), lo), q); }
    T exact(T q) const { return V::and_(V::maskToBytes(close(q)), mapNonZero); }  // 0xFF where close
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

template <class V>
struct MapRows {
    const uint8_t* map;
    int32_t mapPitch;
    typename V::V at(int32_t x, int32_t y) const { return V::load(map + static_cast<intptr_t>(y) * mapPitch + x); }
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
        unrolled<9>([&](auto i) __attribute__((always_inline)) {
            s[i] = i == 4 ? p : V::select(near.close(q[i]), q[i], p);
        });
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
                   int32_t mapPitch, const Coefficients3x3* k, int32_t width, int32_t height) {
    auto plain = [&] { mappedBlurReplace_c(dst, dstPitch, src, srcPitch, map, mapPitch, k, width, height); };
    const MapRows<V> rows{map, mapPitch};
    if (Divide15<V, true>::isPowerOfTwo(k->n < 0 ? -int32_t(k->n) : k->n)) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, ReplaceOp<V, true>(*k, rows), plain);
    } else {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, ReplaceOp<V, false>(*k, rows), plain);
    }
}

template <class V>
void dumpVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* map,
                int32_t mapPitch, const Coefficients3x3* k, int32_t width, int32_t height) {
    auto plain = [&] { mappedBlurDump_c(dst, dstPitch, src, srcPitch, map, mapPitch, k, width, height); };
    const MapRows<V> rows{map, mapPitch};
    bool negative = false;
    for (int16_t c : k->c) negative |= c < 0;
    if (negative) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, DumpOp<V, true>(*k, rows), plain);
    } else {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, DumpOp<V, false>(*k, rows), plain);
    }
}

}  // namespace mapped_blur_simd

// The kernels of one instruction set, constant-initialised (see morphology_simd.h).
template <class V>
constexpr MappedBlurVariantSet mappedBlurSet(CpuFlag flag) {
    return vectorSet<MappedBlurKernels>(flag, {{&mapped_blur_simd::replaceVector<V>, &mapped_blur_simd::dumpVector<V>}});
}

}  // namespace Pellix
