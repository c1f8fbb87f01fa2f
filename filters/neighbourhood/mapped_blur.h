// px_mappedblur: a 3x3 weighted blur in which only the neighbours close to the centre take part,
// "close" meaning a difference below the map clip's sample at that pixel. Neighbours that are not
// close count as the centre value ("replace") or drop out with their weight ("dump").
#pragma once

#include "filters/neighbourhood/coefficients3x3.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// Writes width x height samples of dst; reads the same rectangle of src (neighbours outside it
// are the nearest inside) and of map (at each pixel only).
using MappedBlurKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                                  const uint8_t* map, int32_t mapPitch, const Coefficients3x3* coefficients,
                                  int32_t width, int32_t height);

void mappedBlurReplace_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* map,
                         int32_t mapPitch, const Coefficients3x3* k, int32_t width, int32_t height);
void mappedBlurDump_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* map,
                      int32_t mapPitch, const Coefficients3x3* k, int32_t width, int32_t height);

enum class MappedBlurMode { Replace, Dump };

// The vector kernels of one instruction set, built by mapped_blur_<set>.cpp from
// mapped_blur_simd.h, by mode (replace, dump). They take every width; what they cannot do goes
// to the plain kernel.
struct MappedBlurVariants {
    MappedBlurKernel mode[2];
};
using MappedBlurVariantSet = VariantSet<MappedBlurVariants>;
extern const MappedBlurVariantSet kMappedBlurVariantSets[];  // in order of preference; empty off x86
extern const size_t kMappedBlurVariantSetCount;

// The vector kernels sum in 16-bit lanes, weigh with signed bytes and divide replace's sums by
// |n| with a multiply-shift: exact for every input when the coefficients' magnitudes add up to
// at most 128, none is 128 itself, and, in replace, |n| is at most 128.
bool mappedBlurVectorIsExact(const Coefficients3x3& coefficients, MappedBlurMode mode);

// The plain kernel of the mode, and the vector ones where they are exact for the block.
void addMappedBlurKernels(KernelList& list, MappedBlurMode mode, const Coefficients3x3& coefficients);

// Without a tenth number the normalisation is the magnitude sum itself.
int16_t mappedBlurDefaultNormalisation(int16_t magnitudeSum);

class MappedBlurFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_mappedblur";
    static constexpr FrameSet frameSet = FrameSets::newFromFirstAndSecond;
    static Signature signature();
    explicit MappedBlurFilter(const ParamValues& params);

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    Coefficients3x3 coefficients_;
};

}  // namespace Pellix
