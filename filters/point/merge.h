// px_merge: clip 1 and clip 2 blended through a mask, in clip 1's frame:
// (a * m + b * (256 - m) + 128) >> 8 with a from clip 1, b from clip 2 and m from the mask.
// m = 0 gives b exactly; every intermediate value fits in 16 unsigned bits.
#pragma once

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// dst holds clip 1's samples on entry and the blend on return.
using MergeKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                             const uint8_t* mask, int32_t maskPitch, int32_t width, int32_t height);

void merge_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
             int32_t maskPitch, int32_t width, int32_t height);
#if PELLIX_X86
void merge4_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                int32_t maskPitch, int32_t width, int32_t height);
void merge_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
               int32_t maskPitch, int32_t width, int32_t height);
void merge_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                int32_t maskPitch, int32_t width, int32_t height);
void merge_3dnow(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                 int32_t maskPitch, int32_t width, int32_t height);
// Any width.
void merge_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                int32_t maskPitch, int32_t width, int32_t height);
void merge_ssse3(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                 int32_t maskPitch, int32_t width, int32_t height);
void merge_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                int32_t maskPitch, int32_t width, int32_t height);
void merge_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                  int32_t maskPitch, int32_t width, int32_t height);
#endif
void addMergeKernels(KernelList& list);

class MergeFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_merge";
    // Clip 1 made writable is the output; clip 2 is the first source, the mask the second.
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithSecondAndThird;
    static Signature signature();
    explicit MergeFilter(const ParamValues& params);

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;
};

}  // namespace Pellix
