/*
 * Turns a plane into a motion mask by comparing it with a previous plane and passing each absolute
 * difference through two thresholds. The plane is rewritten in place, so dst is both the input and
 * the result. Luma runs first: its kernel reports whether there is a scene change, and the filter
 * keeps that verdict in sceneDecision for the chroma planes to follow. Kernels for the instruction
 * sets are gathered in one table beside the plain ones, and each plane's call selects from it
 * through the query.
 */
#include "filters/neighbourhood/motion.h"

#include <algorithm>
#include <cstdlib>

#include "filters/neighbourhood/two_thresholds.h"
#include "framework/copy_fill.h"

namespace Pellix {

template <class T>
uint64_t sumAbsDiff_c(const T* a, int32_t aPitch, const T* b, int32_t bPitch, int32_t width, int32_t height) {
    // 64 bits wide because 65538 16-bit samples differing by 65535 already pass the 32-bit range.
    uint64_t total = 0;
    // The subtraction is done in int after promotion, so 3 - 250 gives -247 and counts as 247
    // instead of wrapping.
    for (int32_t y = 0; y < height; ++y, a = advance(a, aPitch), b = advance(b, bPitch))
        for (int32_t x = 0; x < width; ++x) total += static_cast<uint32_t>(std::abs(a[x] - b[x]));
    return total;
}

template <class T>
void motionDiff_c(T* dst, int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high,
                  int32_t width, int32_t height, int32_t bits) {
    const int32_t max = sampleMax(bits);
    for (int32_t y = 0; y < height; ++y, dst = advance(dst, dstPitch), prev = advance(prev, prevPitch))
        for (int32_t x = 0; x < width; ++x) {
            // dst still holds the incoming sample here and is overwritten on the next line, so the
            // sum of differences has to be taken before this pass.
            const int32_t d = std::abs(dst[x] - prev[x]);
            dst[x] = static_cast<T>(twoThresholds(d, low, high, max));
        }
}

// Hands the plain sum, threshold and fill routines to motionPlane, which holds the control flow;
// the returned flag is what processY reads as a scene change.
template <class T>
bool motion_c(T* dst, int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high, int32_t thT,
              int32_t decision, int32_t fill, int32_t width, int32_t height, int32_t bits) {
    return motionPlane<T>(&sumAbsDiff_c<T>, &motionDiff_c<T>, &fillPlane_c, dst, dstPitch, prev, prevPitch, low,
                          high, thT, decision, fill, width, height, bits);
}

// The template bodies live in this source file, so both sample types are instantiated here for
// callers elsewhere to link against.
template uint64_t sumAbsDiff_c<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template uint64_t sumAbsDiff_c<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t);
template void motionDiff_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t);
template void motionDiff_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t);
template bool motion_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t);
template bool motion_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t);

namespace {
const MotionVariantSet kMotionPlain = {0, 0, 0, {&motion_c<uint8_t>}, {&motion_c<uint16_t>}};
#if PELLIX_X86
// The empty last braces leave this set without a 16-bit kernel; it handles bytes only.
const MotionVariantSet kMotionMmx = {CpuMMX, 1, 7, {&motion_mmx}, {}};
const MotionVariantSet kMotionIsse = {CpuISSE, 2, 7, {&motion_isse}, {}};
// The 3DNow! level runs the integer-SSE instructions too, so it needs both.
const MotionVariantSet kMotion3dnow = {Cpu3DNow | CpuISSE, 3, 7, {&motion_isse}, {}};
#endif
// Holds only addresses, so sets defined in other source files need not be initialised before it.
// Without x86 the plain set is the sole entry.
const MotionVariantSet* const kSets[] = {&kMotionPlain,
#if PELLIX_X86
                                         &kMotionMmx,   &kMotionIsse, &kMotion3dnow,
                                         &kMotionSse2,  &kMotionAvx2, &kMotionAvx512
#endif
};
}  // namespace

const VariantTable<MotionKernels> kMotionVariants = variantTable(kSets);

template <class T>
Signature MotionFilter<T>::signature() {
    // The constructor looks these parameters up by name, so a renamed one must change in both
    // places.
    Signature s{clipParam(),
                sampleParam("thY1", 10),
                sampleParam("thY2", 10),
                sampleParam("thC1", 10),
                sampleParam("thC2", 10),
                sampleParam("thT", 10),
                sampleParam("sc_value", 0)};
    appendCommonParams(s);
    return s;
}

// Every value is a sample value, clamped to the clip's range.
template <class T>
MotionFilter<T>::MotionFilter(const ParamValues& params) : PlaneFilter(params) {
    // At 8 bits, 300 becomes 255 and -5 becomes 0.
    auto inRange = [&](const char* name) { return std::clamp(params.get(name).intValue, 0, sampleMax(params.bits)); };
    thY1 = inRange("thY1");
    thY2 = inRange("thY2");
    thC1 = inRange("thC1");
    thC2 = inRange("thC2");
    thT = inRange("thT");
    scValue = inRange("sc_value");
}

template <class T>
void MotionFilter<T>::processY(const KernelQuery& q, const Plane& dst, const Plane& prev, const Plane&,
                               const Plane&) {
    // Luma passes 0 as the decision, since none has been made for this frame yet, and the kernel's
    // result supplies it.
    const bool sceneChange = kernels.select(q)(dst.samples<T>(), dst.pitch, prev.samples<const T>(), prev.pitch, thY1,
                                               thY2, thT, 0, scValue, w, h, bits);
    // Must be set before processU and processV run, or they would follow the verdict of an earlier
    // frame.
    sceneDecision = sceneChange ? kSceneChange : kNoSceneChange;
}

template <class T>
void MotionFilter<T>::processU(const KernelQuery& q, const Plane& dst, const Plane& prev, const Plane&,
                               const Plane&) {
    // The returned flag is dropped: chroma follows luma's decision and leaves sceneDecision
    // unchanged, so V sees the same value as U.
    kernels.select(q)(dst.samples<T>(), dst.pitch, prev.samples<const T>(), prev.pitch, thC1, thC2, thT,
                      sceneDecision, scValue, wc, hc, bits);
}

template <class T>
void MotionFilter<T>::processV(const KernelQuery& q, const Plane& dst, const Plane& prev, const Plane& s2,
                               const Plane& s3) {
    // V shares U's thresholds and dimensions; only the planes passed in differ.
    processU(q, dst, prev, s2, s3);
}

template class MotionFilter<uint8_t>;
template class MotionFilter<uint16_t>;

}  // namespace Pellix
