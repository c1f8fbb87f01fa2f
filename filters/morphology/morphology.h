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
template <class T>
using MorphologyKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
                                  const int32_t* coordinates, int32_t count, int32_t width, int32_t height);

// Grow (expand, inflate) and Shrink (inpand, deflate): the extreme of two samples, whether a
// neighbour lies beyond the centre, and the threshold rule that moves the centre c towards a
// target a by at most t. The rule keeps its plain integer form for every t: when the limit
// applies the result is the low 8 bits of c + t (or c - t), negative t included; unsigned
// arithmetic keeps that defined for any 32-bit t.
struct Grow {
    static int32_t extreme(int32_t a, int32_t b) { return a > b ? a : b; }
    static bool beyond(int32_t v, int32_t c) { return v > c; }
    static uint8_t limit(int32_t c, int32_t a, int32_t t) {
        return static_cast<uint8_t>(a - c > t ? static_cast<uint32_t>(c) + static_cast<uint32_t>(t)
                                              : static_cast<uint32_t>(a));
    }
};
struct Shrink {
    static int32_t extreme(int32_t a, int32_t b) { return a < b ? a : b; }
    static bool beyond(int32_t v, int32_t c) { return v < c; }
    static uint8_t limit(int32_t c, int32_t a, int32_t t) {
        return static_cast<uint8_t>(c - a > t ? static_cast<uint32_t>(c) - static_cast<uint32_t>(t)
                                              : static_cast<uint32_t>(a));
    }
};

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

class MorphologyFilter : public PerPlaneFilter {
public:
    static constexpr FrameSet frameSet = FrameSets::newFromFirst;

protected:
    // Reads thY and thC, unclamped.
    explicit MorphologyFilter(const ParamValues& params);

    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

    KernelList<MorphologyKernel<uint8_t>> kernels;
    int32_t thresholdY = 255;
    int32_t thresholdC = 255;
    CoordinateList coordinates;
};

}  // namespace Pellix
