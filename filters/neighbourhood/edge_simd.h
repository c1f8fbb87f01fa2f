// The vector kernels of px_edge, one template per detector over the register width V (a struct
// of framework/vec), driven by the vector 3x3 driver. On bytes: the window widened to 16-bit
// lanes in two halves, the detector's magnitude in each, packed back to bytes and put through the
// two-threshold rule. On 16-bit samples: the magnitudes in the samples' own 16-bit lanes where
// the detector's sums cannot leave them at the clip's depth, else in 32-bit lanes packed back to
// words, then the rule on words. Include this only from the instruction-set files.
#pragma once

#include <climits>

#include "filters/neighbourhood/edge.h"
#include "filters/neighbourhood/division_simd.h"
#include "filters/neighbourhood/two_thresholds.h"
#include "filters/neighbourhood/weighted_sum_simd.h"
#include "framework/window3x3_vector.h"

namespace Pellix {

namespace edge_simd {

// Magnitudes of 16-bit windows w[0..8]. The built-in detectors' sums stay within -2040..2040.
template <class V>
struct SobelWords {
    typename V::V operator()(const typename V::V* w) const {
        return V::template srli_16<1>(V::abs_i16(V::add_16(V::sub_16(w[5], w[3]), V::sub_16(w[7], w[1]))));
    }
};
template <class V>
struct RobertsWords {
    typename V::V operator()(const typename V::V* w) const {
        return V::template srli_16<1>(V::abs_i16(V::sub_16(V::sub_16(V::add_16(w[4], w[4]), w[5]), w[7])));
    }
};
template <class V>
struct LaplaceWords {
    typename V::V operator()(const typename V::V* w) const {
        const typename V::V around = V::add_16(V::add_16(V::add_16(w[0], w[1]), V::add_16(w[2], w[3])),
                                               V::add_16(V::add_16(w[5], w[6]), V::add_16(w[7], w[8])));
        return V::template srli_16<3>(V::abs_i16(V::sub_16(V::template slli_16<3>(w[4]), around)));
    }
};
// A custom block whose sums end within -32767..32767 (customVectorIsExact on bytes, a reach
// within it at the depth of 16-bit samples): the sum wraps in 16 bits, but |S| is exact, and
// |S / n| is |S| / |n|.
template <class V, bool PowerOfTwo>
struct CustomWords {
    WordSum<V> sum;
    Divide15<V, PowerOfTwo> divide;
    explicit CustomWords(const Coefficients3x3& k) : sum(k.c), divide(k.n < 0 ? -int32_t(k.n) : k.n) {}
    typename V::V operator()(const typename V::V* w) const { return divide(V::abs_i16(sum(w))); }
};

// The built-in detectors as blocks, for the 32-bit lanes: |S / n| with these is their magnitude.
constexpr Coefficients3x3 kBuiltInBlocks[3] = {
    {{0, -1, 0, -1, 0, 1, 0, 1, 0}, 2},         // sobel
    {{0, 0, 0, 0, 2, -1, 0, -1, 0}, 2},         // roberts
    {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 8}};  // laplace

// The magnitudes come back saturated to bytes (a custom one may exceed 255; the kernel leaves a
// low threshold of 255, the only one that tells 255 from more, to the plain kernel). Then 0 up
// to t1, 255 above t2, the magnitude between, the low test first.
template <class V, class Words>
struct EdgeOp {
    Words words;
    typename V::V t1, t2;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], uint8_t* out, int32_t x,
                                                   int32_t) const {
        using T = typename V::V;
        const T lo[9] = {V::widenLo(q[0]), V::widenLo(q[1]), V::widenLo(q[2]), V::widenLo(q[3]), V::widenLo(q[4]),
                         V::widenLo(q[5]), V::widenLo(q[6]), V::widenLo(q[7]), V::widenLo(q[8])};
        const T hi[9] = {V::widenHi(q[0]), V::widenHi(q[1]), V::widenHi(q[2]), V::widenHi(q[3]), V::widenHi(q[4]),
                         V::widenHi(q[5]), V::widenHi(q[6]), V::widenHi(q[7]), V::widenHi(q[8])};
        V::store(out + x, twoThresholds<V>(V::pack16(words(lo), words(hi)), t1, t2));
    }
};

// On 16-bit samples whose magnitudes the 16-bit lanes hold: the rule on the words themselves
// (at most 32767, so none is saturated and any low threshold is exact).
template <class V, class Words>
struct EdgeWordsOp {
    Words words;
    typename V::V t1, t2, max;
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], uint16_t* out, int32_t x,
                                                   int32_t) const {
        V::store(out + x, twoThresholds16<V>(words(q), t1, t2, max));
    }
};

// On 16-bit samples in 32-bit lanes: the block's sum, |S| / |n|, and the magnitudes packed back to
// words saturated at 65535 (a custom kernel leaves a low threshold of 65535 to the plain one).
template <class V, bool Biased, bool PowerOfTwo>
struct EdgeWideOp {
    PairSum<V, Biased> sum;
    Divide31<V, PowerOfTwo> divide;
    typename V::V t1, t2, max;
    EdgeWideOp(const Coefficients3x3& k, typename V::V low, typename V::V high, typename V::V largest)
        : sum(k.c), divide(k.n < 0 ? -int32_t(k.n) : k.n), t1(low), t2(high), max(largest) {}
    __attribute__((always_inline)) void operator()(const typename V::V (&q)[9], uint16_t* out, int32_t x,
                                                   int32_t) const {
        typename V::V lo, hi;
        sum(q, lo, hi);
        const typename V::V v = V::packus_i32(divide(V::abs_i32(lo)), divide(V::abs_i32(hi)));
        V::store(out + x, twoThresholds16<V>(v, t1, t2, max));
    }
};

template <class V, class Words>
inline __attribute__((always_inline)) void edgeRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                    int32_t srcPitch, const Words& words, EdgeKernel<uint8_t> plain,
                                                    const Coefficients3x3* k, int32_t t1, int32_t t2, int32_t width,
                                                    int32_t height) {
    const EdgeOp<V, Words> op{words, V::set1(static_cast<uint8_t>(t1)), V::set1(static_cast<uint8_t>(t2))};
    forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op,
                              [&] { plain(dst, dstPitch, src, srcPitch, k, t1, t2, width, height, 8); });
}

// Thresholds are 0..255 (the filter clamps them). A custom block must pass customVectorIsExact;
// with MultiplyDivide false, its n must also be a power of two (the MMX form, without an
// unsigned high multiplication), and any other block goes to the plain kernel.
template <class V, EdgeDetector D, bool MultiplyDivide = true>
void edgeVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const Coefficients3x3* k,
                int32_t t1, int32_t t2, int32_t width, int32_t height, int32_t) {
    const EdgeKernel<uint8_t> plain = &edge_c<uint8_t, D>;
    if constexpr (D == EdgeDetector::Sobel) {
        edgeRows<V>(dst, dstPitch, src, srcPitch, SobelWords<V>{}, plain, k, t1, t2, width, height);
    } else if constexpr (D == EdgeDetector::Roberts) {
        edgeRows<V>(dst, dstPitch, src, srcPitch, RobertsWords<V>{}, plain, k, t1, t2, width, height);
    } else if constexpr (D == EdgeDetector::Laplace) {
        edgeRows<V>(dst, dstPitch, src, srcPitch, LaplaceWords<V>{}, plain, k, t1, t2, width, height);
    } else {
        const bool powerOfTwo = Divide15<V, true>::isPowerOfTwo(k->n < 0 ? -int32_t(k->n) : k->n);
        if (t1 >= 255 || (!MultiplyDivide && !powerOfTwo)) {
            plain(dst, dstPitch, src, srcPitch, k, t1, t2, width, height, 8);
        } else if (powerOfTwo) {
            edgeRows<V>(dst, dstPitch, src, srcPitch, CustomWords<V, true>(*k), plain, k, t1, t2, width, height);
        } else if constexpr (MultiplyDivide) {
            edgeRows<V>(dst, dstPitch, src, srcPitch, CustomWords<V, false>(*k), plain, k, t1, t2, width, height);
        }
    }
}

// 16-bit samples of `bits` bits. A sum of the detector's block reaches at most its reach times
// the largest sample: within 32767 the 16-bit lanes hold it, within 2^31 - 1 the 32-bit ones
// (whose multiply-add takes signed words: at 16 bits the samples go in biased), and a custom
// block that reaches further runs the plain kernel.
template <class V, EdgeDetector D>
void edgeVector16(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch, const Coefficients3x3* k,
                int32_t t1, int32_t t2, int32_t width, int32_t height, int32_t bits) {
    using Vec = typename V::V;
    auto plain = [&] { edge_c<uint16_t, D>(dst, dstPitch, src, srcPitch, k, t1, t2, width, height, bits); };
    auto run = [&](const auto& op) {
        forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op, plain);
    };
    const Vec low = V::set1_16(static_cast<int16_t>(t1)), high = V::set1_16(static_cast<int16_t>(t2));
    const Vec max = V::set1_16(static_cast<int16_t>(sampleMax(bits)));
    constexpr bool custom = D == EdgeDetector::Custom;
    const Coefficients3x3& block = custom ? *k : kBuiltInBlocks[static_cast<int>(D) % 3];
    const int64_t reach = int64_t{weightedSumReach(block)} * sampleMax(bits);
    const int32_t d = block.n < 0 ? -int32_t(block.n) : block.n;
    const bool powerOfTwo = Divide31<V, true>::isPowerOfTwo(d);

    if (reach <= 32767) {
        if constexpr (D == EdgeDetector::Sobel) run(EdgeWordsOp<V, SobelWords<V>>{{}, low, high, max});
        else if constexpr (D == EdgeDetector::Roberts) run(EdgeWordsOp<V, RobertsWords<V>>{{}, low, high, max});
        else if constexpr (D == EdgeDetector::Laplace) run(EdgeWordsOp<V, LaplaceWords<V>>{{}, low, high, max});
        else if (powerOfTwo) run(EdgeWordsOp<V, CustomWords<V, true>>{CustomWords<V, true>(*k), low, high, max});
        else run(EdgeWordsOp<V, CustomWords<V, false>>{CustomWords<V, false>(*k), low, high, max});
    } else if (reach <= INT32_MAX && (!custom || t1 < 65535)) {
        withBool(bits == 16, [&](auto biased) {  // the multiply-add takes signed words
            constexpr bool b = decltype(biased)::value;
            if constexpr (custom) {
                withBool(powerOfTwo, [&](auto shift) {
                    run(EdgeWideOp<V, b, decltype(shift)::value>(block, low, high, max));
                });
            } else {
                run(EdgeWideOp<V, b, true>(block, low, high, max));
            }
        });
    } else {
        plain();
    }
}

}  // namespace edge_simd

// Every edge kernel of one register width and sample type, constant-initialised (see
// morphology_simd.h).
template <class V, bool MultiplyDivide = true>
constexpr EdgeKernels<uint8_t> edgeKernelsOf() {
    using namespace edge_simd;
    return {{&edgeVector<V, EdgeDetector::Sobel, MultiplyDivide>, &edgeVector<V, EdgeDetector::Roberts, MultiplyDivide>,
             &edgeVector<V, EdgeDetector::Laplace, MultiplyDivide>,
             &edgeVector<V, EdgeDetector::Custom, MultiplyDivide>}};
}
template <class V>
constexpr EdgeKernels<uint16_t> edgeKernels16Of() {
    using namespace edge_simd;
    return {{&edgeVector16<V, EdgeDetector::Sobel>, &edgeVector16<V, EdgeDetector::Roberts>,
             &edgeVector16<V, EdgeDetector::Laplace>, &edgeVector16<V, EdgeDetector::Custom>}};
}
template <class V>
constexpr EdgeVariantSet edgeSet(CpuFlag flag) {
    return vectorSet<EdgeKernels>(flag, edgeKernelsOf<V>(), edgeKernels16Of<V>());
}

}  // namespace Pellix
