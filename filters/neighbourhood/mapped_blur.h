// px_mappedblur: a 3x3 weighted blur in which only the neighbours close to the centre take part,
// "close" meaning a difference below the map clip's sample at that pixel. Neighbours that are not
// close count as the centre value ("replace") or drop out with their weight ("dump").
#pragma once

#include "filters/neighbourhood/coefficients3x3.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// Writes width x height samples of dst; reads the same rectangle of src (neighbours outside it
// are the nearest inside) and of map (at each pixel only). Samples are 0..2^bits - 1.
template <class T>
using MappedBlurKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* map,
                                  int32_t mapPitch, const Coefficients3x3* coefficients, int32_t width,
                                  int32_t height, int32_t bits);

// The plain kernels, for bytes and 16-bit samples; their sums are exact at every depth (64-bit
// for 16-bit samples).
template <class T>
void mappedBlurReplace_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* map, int32_t mapPitch,
                         const Coefficients3x3* k, int32_t width, int32_t height, int32_t bits);
template <class T>
void mappedBlurDump_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* map, int32_t mapPitch,
                      const Coefficients3x3* k, int32_t width, int32_t height, int32_t bits);

enum class MappedBlurMode { Replace, Dump };

// The kernels by mode (replace, dump). The vector sets, built by mapped_blur_<set>.cpp from
// mapped_blur_simd.h, take every width; what they cannot do goes to the plain kernel. Their
// 16-bit kernels choose 16-bit or 32-bit lanes per call from the depth and the block, and leave
// to the plain kernel the blocks whose sums could leave 32 bits.
template <class T>
struct MappedBlurKernels {
    MappedBlurKernel<T> mode[2];
};
using MappedBlurVariantSet = VariantSet<MappedBlurKernels>;
// Plain, then SSE2, SSSE3 (bytes only), AVX2 and AVX-512.
extern const VariantTable<MappedBlurKernels> kMappedBlurVariants;
#if PELLIX_X86
extern const MappedBlurVariantSet kMappedBlurSse2, kMappedBlurSsse3, kMappedBlurAvx2, kMappedBlurAvx512;
#endif

// The vector kernels on bytes sum in 16-bit lanes, weigh with signed bytes and divide replace's
// sums by |n| with a multiply-shift: exact for every input when the coefficients' magnitudes add
// up to at most 128, none is 128 itself, and, in replace, |n| is at most 128.
bool mappedBlurVectorIsExact(const Coefficients3x3& coefficients, MappedBlurMode mode);

// The plain kernel of the mode, and the vector ones where they are exact for the block (on
// bytes; the 16-bit vector kernels decide per call, so they are all in the list).
template <class T>
KernelList<MappedBlurKernel<T>> mappedBlurKernels(MappedBlurMode mode, const Coefficients3x3& coefficients) {
    const bool exact = sizeof(T) == 2 || mappedBlurVectorIsExact(coefficients, mode);
    return kernelListOf<T>(
        kMappedBlurVariants, [mode](const MappedBlurKernels<T>& k) { return k.mode[static_cast<int>(mode)]; },
        [=](const MappedBlurVariantSet& set) { return set.level == 0 || exact; });
}

// Without a tenth number the normalisation is the magnitude sum itself.
int16_t mappedBlurDefaultNormalisation(int16_t magnitudeSum);

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class MappedBlurFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_mappedblur";
    static constexpr FrameSet frameSet = FrameSets::newFromFirstAndSecond;
    static Signature signature();
    explicit MappedBlurFilter(const ParamValues& params);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    KernelList<MappedBlurKernel<T>> kernels;
    Coefficients3x3 coefficients_;
};

}  // namespace Pellix
