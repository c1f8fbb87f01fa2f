// px_motion: the thresholded absolute difference to the previous frame, with a scene-change test
// on the mean absolute luma difference that fills every processed plane instead.
#pragma once

#include <cstdint>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// `dst` holds the current frame on entry and receives the mask. A decision below 2 tests this
// plane's own differences against thT; 2 or more follows it (3: scene change). Returns whether
// the plane was treated as a scene change.
template <class T>
using MotionKernel = bool (*)(T* dst, int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high,
                              int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height);

bool motion_c(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
              int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height);
#if PELLIX_X86
// Widths a multiple of 8. Level 1: plain sum, MMX difference and fill.
bool motion_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height);
// Levels 2 and 3: the sum with the integer-SSE sum of absolute differences, then as level 1.
bool motion_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                 int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height);
#endif

template <class T>
struct MotionKernels {
    MotionKernel<T> motion;
};
using MotionVariantSet = VariantSet<MotionKernels>;
// Plain; MMX (level 1), integer SSE (2) and 3DNow! (3, the integer-SSE kernel), widths a multiple
// of 8; then SSE2, AVX2 and AVX-512, any width: the scene test and the difference in one pass
// (motion_simd.h).
extern const VariantTable<MotionKernels> kMotionVariants;
#if PELLIX_X86
extern const MotionVariantSet kMotionSse2, kMotionAvx2, kMotionAvx512;
#endif

template <class T>
KernelList<MotionKernel<T>> motionKernels() {
    return kernelListOf<T>(kMotionVariants, [](const MotionKernels<T>& k) { return k.motion; });
}

// The pieces the variants are made of. Sums are 64-bit, so no plane is large enough to wrap them.
uint64_t sumAbsDiff_c(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int32_t width,
                      int32_t height);
void motionDiff_c(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                  int32_t width, int32_t height);
#if PELLIX_X86
uint64_t sumAbsDiff_isse(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int32_t width,
                         int32_t height);
void motionDiff_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low,
                    int32_t high, int32_t width, int32_t height);
#endif

using SumAbsDiffRoutine = uint64_t (*)(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
using MotionDiffRoutine = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);

// Every level is this one decision with its own three routines.
inline bool motionPlane(SumAbsDiffRoutine sum, MotionDiffRoutine diff, FillKernel<uint8_t> fillRoutine, uint8_t* dst,
                        int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                        int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height) {
    bool sceneChange;
    if (decision < 2) {
        const uint64_t total = sum(dst, dstPitch, prev, prevPitch, width, height);
        sceneChange = total > static_cast<uint64_t>(thT) * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    } else {
        sceneChange = decision == 3;
    }
    if (sceneChange) fillRoutine(dst, dstPitch, width, height, fill);
    else diff(dst, dstPitch, prev, prevPitch, low, high, width, height);
    return sceneChange;
}

class MotionFilter : public PlaneFilter {
public:
    static constexpr const char* name = "px_motion";
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithPrevious;
    static Signature signature();
    explicit MotionFilter(const ParamValues& params);

    // What the chroma planes follow when no luma call has decided: below 2, so that each chroma
    // plane tests its own differences and a cut is still caught when luma is not processed.
    static constexpr int32_t kUndecided = 0;
    static constexpr int32_t kSceneChange = 3;
    static constexpr int32_t kNoSceneChange = 2;

protected:
    void processY(const KernelQuery& query, const Plane& dst, const Plane& prev, const Plane&, const Plane&) override;
    void processU(const KernelQuery& query, const Plane& dst, const Plane& prev, const Plane&, const Plane&) override;
    void processV(const KernelQuery& query, const Plane& dst, const Plane& prev, const Plane&, const Plane&) override;

private:
    KernelList<MotionKernel<uint8_t>> kernels = motionKernels<uint8_t>();
    int32_t thY1 = 10, thY2 = 10, thC1 = 10, thC2 = 10, thT = 10;
    int32_t sceneDecision = kUndecided;  // written by the luma call, read by the chroma calls
    int32_t scValue = 0;
};

}  // namespace Pellix
