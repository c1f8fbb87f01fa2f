// The vector kernels of px_edge, one template per detector over the register width V (a struct
// of framework/vec), driven by the vector 3x3 driver: the window widened to 16-bit lanes in two
// halves, the detector's magnitude in each, packed back to bytes and put through the
// two-threshold rule. Include this only from the instruction-set files.
#pragma once

#include "filters/neighbourhood/edge.h"
#include "filters/neighbourhood/division_simd.h"
#include "filters/neighbourhood/two_thresholds.h"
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
// A custom block within customVectorIsExact: the sum wraps in 16 bits but ends within
// -32767..32767, so |S| is exact, and |S / n| is |S| / |n|.
template <class V, bool PowerOfTwo>
struct CustomWords {
    typename V::V c[9];
    Divide15<V, PowerOfTwo> divide;
    explicit CustomWords(const Coefficients3x3& k) : divide(k.n < 0 ? -int32_t(k.n) : k.n) {
        for (int i = 0; i < 9; ++i) c[i] = V::set1_16(k.c[i]);
    }
    typename V::V operator()(const typename V::V* w) const {
        using T = typename V::V;
        auto t = [&](int i) { return V::mullo_16(w[i], c[i]); };
        const T s = V::add_16(V::add_16(V::add_16(t(0), t(1)), V::add_16(t(2), t(3))),
                              V::add_16(V::add_16(t(4), t(5)), V::add_16(t(6), V::add_16(t(7), t(8)))));
        return divide(V::abs_i16(s));
    }
};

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

template <class V, class Words>
inline __attribute__((always_inline)) void edgeRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                    int32_t srcPitch, const Words& words, EdgeKernel<uint8_t> plain,
                                                    const Coefficients3x3* k, int32_t t1, int32_t t2, int32_t width,
                                                    int32_t height) {
    const EdgeOp<V, Words> op{words, V::set1(static_cast<uint8_t>(t1)), V::set1(static_cast<uint8_t>(t2))};
    forEachWindow3x3Vector<V>(dst, dstPitch, src, srcPitch, width, height, op,
                              [&] { plain(dst, dstPitch, src, srcPitch, k, t1, t2, width, height); });
}

// Thresholds are 0..255 (the filter clamps them). A custom block must pass customVectorIsExact;
// with MultiplyDivide false, its n must also be a power of two (the MMX form, without an
// unsigned high multiplication), and any other block goes to the plain kernel.
template <class V, EdgeDetector D, bool MultiplyDivide = true>
void edgeVector(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const Coefficients3x3* k,
                int32_t t1, int32_t t2, int32_t width, int32_t height) {
    const EdgeKernel<uint8_t> plain = &edge_c<D>;
    if constexpr (D == EdgeDetector::Sobel) {
        edgeRows<V>(dst, dstPitch, src, srcPitch, SobelWords<V>{}, plain, k, t1, t2, width, height);
    } else if constexpr (D == EdgeDetector::Roberts) {
        edgeRows<V>(dst, dstPitch, src, srcPitch, RobertsWords<V>{}, plain, k, t1, t2, width, height);
    } else if constexpr (D == EdgeDetector::Laplace) {
        edgeRows<V>(dst, dstPitch, src, srcPitch, LaplaceWords<V>{}, plain, k, t1, t2, width, height);
    } else {
        const bool powerOfTwo = Divide15<V, true>::isPowerOfTwo(k->n < 0 ? -int32_t(k->n) : k->n);
        if (t1 >= 255 || (!MultiplyDivide && !powerOfTwo)) {
            plain(dst, dstPitch, src, srcPitch, k, t1, t2, width, height);
        } else if (powerOfTwo) {
            edgeRows<V>(dst, dstPitch, src, srcPitch, CustomWords<V, true>(*k), plain, k, t1, t2, width, height);
        } else if constexpr (MultiplyDivide) {
            edgeRows<V>(dst, dstPitch, src, srcPitch, CustomWords<V, false>(*k), plain, k, t1, t2, width, height);
        }
    }
}

}  // namespace edge_simd

// Every edge kernel of one register width, constant-initialised (see morphology_simd.h).
template <class V, bool MultiplyDivide = true>
constexpr EdgeKernels<uint8_t> edgeKernelsOf() {
    using namespace edge_simd;
    return {{&edgeVector<V, EdgeDetector::Sobel, MultiplyDivide>, &edgeVector<V, EdgeDetector::Roberts, MultiplyDivide>,
             &edgeVector<V, EdgeDetector::Laplace, MultiplyDivide>,
             &edgeVector<V, EdgeDetector::Custom, MultiplyDivide>}};
}
template <class V>
constexpr EdgeVariantSet edgeSet(CpuFlag flag) {
    return vectorSet<EdgeKernels>(flag, edgeKernelsOf<V>());
}

}  // namespace Pellix
