// px_invert: every processed sample x becomes 255 - x.
#pragma once

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

using InvertKernel = void (*)(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);

void invert_c(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);
#if PELLIX_X86
void invert_mmx(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);
void invert_isse(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);
void invert_3dnow(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);
// Any width.
void invert_sse2(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);
void invert_avx2(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);
void invert_avx512(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height);
#endif
void addInvertKernels(KernelList& list);

class InvertFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_invert";
    static constexpr FrameSet frameSet = FrameSets::inPlace;
    static Signature signature();
    explicit InvertFilter(const ParamValues& params);

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;
};

}  // namespace Pellix
