// px_binarize: a two-level mask from a threshold. Lower family (upper = false): max where
// x > threshold; upper family: max where x <= threshold; 0 elsewhere (max = 255 at 8 bits).
#pragma once

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// The threshold is 0..2^bits - 1, like the samples.
template <class T>
using BinarizeKernel = void (*)(T* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height,
                                int32_t bits);

// Upper selects the family; every form is instantiated for both.
template <class T, bool Upper>
void binarize_c(T* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height, int32_t bits);
#if PELLIX_X86
template <bool Upper>
void binarize_mmx(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height, int32_t bits);
template <bool Upper>
void binarize_isse(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height, int32_t bits);
template <bool Upper>
void binarize_3dnow(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height, int32_t bits);
#endif

// binarize[upper]: the lower family, then the upper one.
template <class T>
struct BinarizeKernels {
    BinarizeKernel<T> binarize[2];
};
using BinarizeVariantSet = VariantSet<BinarizeKernels>;
// Plain, MMX (levels 1 to 3, widths a multiple of 8), then the vector sets (binarize_<set>.cpp).
extern const VariantTable<BinarizeKernels> kBinarizeVariants;
#if PELLIX_X86
extern const BinarizeVariantSet kBinarizeSse2, kBinarizeAvx2, kBinarizeAvx512;
#endif

template <class T>
KernelList<BinarizeKernel<T>> binarizeKernels(bool upper) {
    return kernelListOf<T>(kBinarizeVariants, [upper](const BinarizeKernels<T>& k) { return k.binarize[upper]; });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class BinarizeFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_binarize";
    static constexpr FrameSet frameSet = FrameSets::inPlace;
    static Signature signature();
    explicit BinarizeFilter(const ParamValues& params);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    int32_t threshold = 128;
    KernelList<BinarizeKernel<T>> kernels;
};

}  // namespace Pellix
