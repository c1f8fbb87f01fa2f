// px_merge: clip 1 and clip 2 blended through a mask, in clip 1's frame:
// (a * m + b * (2^bits - m) + 2^(bits-1)) >> bits with a from clip 1, b from clip 2 and m from the
// mask ((a * m + b * (256 - m) + 128) >> 8 at 8 bits). m = 0 gives b exactly.
#pragma once

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// dst holds clip 1's samples on entry and the blend on return; samples are 0..2^bits - 1.
template <class T>
using MergeKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* mask,
                             int32_t maskPitch, int32_t width, int32_t height, int32_t bits);

template <class T>
void merge_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* mask, int32_t maskPitch,
             int32_t width, int32_t height, int32_t bits);
#if PELLIX_X86
void merge4_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                int32_t maskPitch, int32_t width, int32_t height, int32_t bits);
void merge_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
               int32_t maskPitch, int32_t width, int32_t height, int32_t bits);
void merge_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                int32_t maskPitch, int32_t width, int32_t height, int32_t bits);
void merge_3dnow(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                 int32_t maskPitch, int32_t width, int32_t height, int32_t bits);
#endif

template <class T>
struct MergeKernels {
    MergeKernel<T> merge;
};
using MergeVariantSet = VariantSet<MergeKernels>;
// Plain; MMX 4 samples per step (level 1, widths a multiple of 4), then 8 per step (level 2),
// integer SSE (3) and 3DNow! (4, with integer SSE's read prefetch), widths a multiple of 8; then
// the vector sets (merge_<set>.cpp).
extern const VariantTable<MergeKernels> kMergeVariants;
#if PELLIX_X86
extern const MergeVariantSet kMergeSse2, kMergeSsse3, kMergeAvx2, kMergeAvx512;
#endif

template <class T>
KernelList<MergeKernel<T>> mergeKernels() {
    return kernelListOf<T>(kMergeVariants, [](const MergeKernels<T>& k) { return k.merge; });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class MergeFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_merge";
    // Clip 1 made writable is the output; clip 2 is the first source, the mask the second.
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithSecondAndThird;
    static Signature signature();
    explicit MergeFilter(const ParamValues& params);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    KernelList<MergeKernel<T>> kernels = mergeKernels<T>();
};

}  // namespace Pellix
