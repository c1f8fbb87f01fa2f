// px_binarize: a two-level mask from a threshold. Lower family (upper = false): 255 where
// x > threshold; upper family: 255 where x <= threshold; 0 elsewhere.
#pragma once

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

using BinarizeKernel = void (*)(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);

// Upper selects the family; every form is instantiated for both.
template <bool Upper>
void binarize_c(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);
#if PELLIX_X86
template <bool Upper>
void binarize_mmx(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);
template <bool Upper>
void binarize_isse(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);
template <bool Upper>
void binarize_3dnow(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);
// Any width.
template <bool Upper>
void binarize_sse2(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);
template <bool Upper>
void binarize_avx2(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);
template <bool Upper>
void binarize_avx512(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height);
#endif
void addBinarizeKernels(KernelList& list, bool upper);

class BinarizeFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_binarize";
    static constexpr FrameSet frameSet = FrameSets::inPlace;
    static Signature signature();
    explicit BinarizeFilter(const ParamValues& params);

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    int32_t threshold = 128;
};

}  // namespace Pellix
