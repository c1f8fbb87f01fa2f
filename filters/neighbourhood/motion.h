// px_motion: the thresholded absolute difference to the previous frame, with a scene-change test
// on the mean absolute luma difference that fills every processed plane instead.
#pragma once

#include <cstdint>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// `dst` holds the current frame on entry and receives the mask. A decision below 2 tests this
// plane's own differences against thT; 2 or more follows it (3: scene change). Returns whether
// the plane was treated as a scene change. Samples, thresholds and the fill are 0..2^bits - 1.
template <class T>
using MotionKernel = bool (*)(T* dst, int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high,
                              int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height,
                              int32_t bits);

template <class T>
bool motion_c(T* dst, int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high, int32_t thT,
              int32_t decision, int32_t fill, int32_t width, int32_t height, int32_t bits);
#if PELLIX_X86
// Widths a multiple of 8. Level 1: plain sum, MMX difference and fill.
bool motion_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height, int32_t bits);
// Levels 2 and 3: the sum with the integer-SSE sum of absolute differences, then as level 1.
bool motion_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                 int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height, int32_t bits);
#endif

template <class T>
struct MotionKernels {
    MotionKernel<T> motion;
};
using MotionVariantSet = VariantSet<MotionKernels>;
// Plain; MMX (level 1), integer SSE (2) and 3DNow! (3, the integer-SSE kernel), widths a multiple
// of 8, bytes only; then SSE2, AVX2 and AVX-512, any width, bytes and 16-bit samples: the scene
// test and the difference in one pass (motion_simd.h).
extern const VariantTable<MotionKernels> kMotionVariants;
#if PELLIX_X86
extern const MotionVariantSet kMotionSse2, kMotionAvx2, kMotionAvx512;
#endif

template <class T>
KernelList<MotionKernel<T>> motionKernels() {
    return kernelListOf<T>(kMotionVariants, [](const MotionKernels<T>& k) { return k.motion; });
}

// The pieces the variants are made of. Sums are 64-bit, so no plane is large enough to wrap them.
template <class T>
uint64_t sumAbsDiff_c(const T* a, int32_t aPitch, const T* b, int32_t bPitch, int32_t width, int32_t height);
template <class T>
void motionDiff_c(T* dst, int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high,
                  int32_t width, int32_t height, int32_t bits);
#if PELLIX_X86
uint64_t sumAbsDiff_isse(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int32_t width,
                         int32_t height);
void motionDiff_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low,
                    int32_t high, int32_t width, int32_t height, int32_t bits);
#endif

template <class T>
using SumAbsDiffRoutine = uint64_t (*)(const T*, int32_t, const T*, int32_t, int32_t, int32_t);
template <class T>
using MotionDiffRoutine = void (*)(T*, int32_t, const T*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

// Every level is this one decision with its own three routines.
template <class T>
inline bool motionPlane(SumAbsDiffRoutine<T> sum, MotionDiffRoutine<T> diff, FillKernel<T> fillRoutine, T* dst,
                        int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high, int32_t thT,
                        int32_t decision, int32_t fill, int32_t width, int32_t height, int32_t bits) {
    bool sceneChange;
    if (decision < 2) {
        const uint64_t total = sum(dst, dstPitch, prev, prevPitch, width, height);
        sceneChange = total > static_cast<uint64_t>(thT) * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    } else {
        sceneChange = decision == 3;
    }
    if (sceneChange) fillRoutine(dst, dstPitch, width, height, fill);
    else diff(dst, dstPitch, prev, prevPitch, low, high, width, height, bits);
    return sceneChange;
}

// What the chroma planes follow when no luma call has decided: below 2, so that each chroma
// plane tests its own differences and a cut is still caught when luma is not processed.
struct MotionDecision {
    static constexpr int32_t kUndecided = 0;
    static constexpr int32_t kSceneChange = 3;
    static constexpr int32_t kNoSceneChange = 2;
};

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t): thresholds, thT and sc_value are
// read in the clip's range.
template <class T>
class MotionFilter : public PlaneFilter, public MotionDecision {
public:
    static constexpr const char* name = "px_motion";
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithPrevious;
    static Signature signature();
    explicit MotionFilter(const ParamValues& params);

protected:
    void processY(const KernelQuery& query, const Plane& dst, const Plane& prev, const Plane&, const Plane&) override;
    void processU(const KernelQuery& query, const Plane& dst, const Plane& prev, const Plane&, const Plane&) override;
    void processV(const KernelQuery& query, const Plane& dst, const Plane& prev, const Plane&, const Plane&) override;

private:
    KernelList<MotionKernel<T>> kernels = motionKernels<T>();
    int32_t thY1 = 0, thY2 = 0, thC1 = 0, thC2 = 0, thT = 0;
    int32_t sceneDecision = kUndecided;  // written by the luma call, read by the chroma calls
    int32_t scValue = 0;
};

}  // namespace Pellix
