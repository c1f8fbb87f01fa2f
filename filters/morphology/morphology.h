// The processing class shared by px_expand, px_inpand, px_inflate and px_deflate, their one kernel
// signature, and the two directions in which a sample may move.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/morphology/coordinate_list.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// The coordinates are read only by the kernel of coordinate texts; the others ignore them.
// Samples are 0 .. 2^bits - 1 (bytes at 8 bits, 16-bit samples from 9 to 16).
template <class T>
using MorphologyKernelFn = void(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
                                const int32_t* coordinates, int32_t count, int32_t width, int32_t height,
                                int32_t bits);
template <class T>
using MorphologyKernel = MorphologyKernelFn<T>*;

// Grow (expand, inflate) and Shrink (inpand, deflate): the extreme of two samples, whether a
// neighbour lies beyond the centre, and the threshold rule that moves the centre c towards a
// target a by at most t. The rule keeps its plain integer form for every t: when the limit
// applies the result is c + t (or c - t) modulo 2^bits, the low 8 bits at 8 bits, negative t
// included (max is 2^bits - 1); unsigned arithmetic keeps that defined for any 32-bit t.
struct Grow {
    static int32_t extreme(int32_t a, int32_t b) { return a > b ? a : b; }
    static bool beyond(int32_t v, int32_t c) { return v > c; }
    static uint32_t limit(int32_t c, int32_t a, int32_t t, uint32_t max) {
        return (a - c > t ? static_cast<uint32_t>(c) + static_cast<uint32_t>(t) : static_cast<uint32_t>(a)) & max;
    }
};
struct Shrink {
    static int32_t extreme(int32_t a, int32_t b) { return a < b ? a : b; }
    static bool beyond(int32_t v, int32_t c) { return v < c; }
    static uint32_t limit(int32_t c, int32_t a, int32_t t, uint32_t max) {
        return (c - a > t ? static_cast<uint32_t>(c) - static_cast<uint32_t>(t) : static_cast<uint32_t>(a)) & max;
    }
};

// The 16-bit means' reciprocal of a count n (1 to 8), r = (1 + 2^-20) / n in single precision: a
// sum s of up to 8 x 65535 + 7, as a float, times r truncates to floor(s / n). For s = k n + j
// (0 <= j < n), with the roundings of r and of the product, s r lies at or above
// k (1 + 2^-20 - 2^-23), above k, and at or below k + 1 - 1/n + (k + 1) (2^-20 + 2^-23), below
// k + 1 for every quotient k below 2^16. One multiplication where a division would be slow; the
// morphology tests check every sum and count.
constexpr float wordMeanReciprocal(int n) { return static_cast<float>((1 + 0x1p-20) / n); }

// The kernels of the family: extreme[grow][neighbourhood] (Shrink 0, Grow 1; square, horizontal,
// vertical, both, coordinate text) and mean[grow] (deflate, inflate). The vector sets
// (morphology_<set>.cpp, from morphology_simd.h) take every width: what they cannot do goes to the
// plain kernel. A set leaves null the kernels it has no form of.
template <class T>
struct MorphologyKernels {
    MorphologyKernel<T> extreme[2][5];
    MorphologyKernel<T> mean[2];
};
using MorphologyVariantSet = VariantSet<MorphologyKernels>;
// Plain, the square extremes on 8-byte MMX registers with integer SSE (level 1, widths a multiple
// of 8, expand_isse.cpp), then the vector sets.
extern const VariantTable<MorphologyKernels> kMorphologyVariants;
#if PELLIX_X86
extern const MorphologyVariantSet kMorphologyIsse, kMorphologySse2, kMorphologySsse3, kMorphologyAvx2,
    kMorphologyAvx512;
#endif

template <class T>
KernelList<MorphologyKernel<T>> extremeKernels(int grow, int neighbourhood) {
    return kernelListOf<T>(kMorphologyVariants,
                           [=](const MorphologyKernels<T>& k) { return k.extreme[grow][neighbourhood]; });
}
template <class T>
KernelList<MorphologyKernel<T>> meanKernels(int grow) {
    return kernelListOf<T>(kMorphologyVariants, [=](const MorphologyKernels<T>& k) { return k.mean[grow]; });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class MorphologyFilter : public PerPlaneFilter {
public:
    static constexpr FrameSet frameSet = FrameSets::newFromFirst;

protected:
    // Reads thY and thC, unclamped, in the clip's range.
    explicit MorphologyFilter(const ParamValues& params);

    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

    KernelList<MorphologyKernel<T>> kernels;
    int32_t thresholdY = 0;
    int32_t thresholdC = 0;
    CoordinateList coordinates;
};

}  // namespace Pellix
