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
using MorphologyKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                                  int32_t threshold, const int32_t* coordinates, int32_t count, int32_t width,
                                  int32_t height);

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

// The vector kernels of one instruction set, built by morphology_<set>.cpp from
// morphology_simd.h: extreme[grow][neighbourhood] (Shrink 0, Grow 1; square, horizontal,
// vertical, both, coordinate text) and mean[grow] (deflate, inflate). Each takes every width:
// what it cannot do goes to the plain kernel. A set leaves null the kernels it has no form of.
struct MorphologyVariants {
    MorphologyKernel extreme[2][5];
    MorphologyKernel mean[2];
};

// The vector sets in order of preference, with the flag each needs; empty off x86.
using MorphologyVariantSet = VariantSet<MorphologyVariants>;
extern const MorphologyVariantSet kMorphologyVariantSets[];
extern const size_t kMorphologyVariantSetCount;

class MorphologyFilter : public PerPlaneFilter {
public:
    static constexpr FrameSet frameSet = FrameSets::newFromFirst;

protected:
    // Reads thY and thC, unclamped.
    explicit MorphologyFilter(const ParamValues& params);

    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

    int32_t thresholdY = 255;
    int32_t thresholdC = 255;
    CoordinateList coordinates;
};

}  // namespace Pellix
