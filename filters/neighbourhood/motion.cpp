#include "filters/neighbourhood/motion.h"

#include <cstdlib>

#include "filters/neighbourhood/two_thresholds.h"
#include "framework/copy_fill.h"

namespace Pellix {

uint64_t sumAbsDiff_c(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int32_t width,
                      int32_t height) {
    uint64_t total = 0;
    for (int32_t y = 0; y < height; ++y, a += aPitch, b += bPitch)
        for (int32_t x = 0; x < width; ++x) total += static_cast<uint32_t>(std::abs(a[x] - b[x]));
    return total;
}

void motionDiff_c(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                  int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y, dst += dstPitch, prev += prevPitch)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t d = std::abs(dst[x] - prev[x]);
            dst[x] = twoThresholds(d, low, high);
        }
}

bool motion_c(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
              int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height) {
    return motionPlane(&sumAbsDiff_c, &motionDiff_c, &fillPlane_c, dst, dstPitch, prev, prevPitch, low, high, thT,
                       decision, fill, width, height);
}

namespace {
const MotionVariantSet kMotionPlain = {0, 0, 0, {&motion_c}, {}};
#if PELLIX_X86
const MotionVariantSet kMotionMmx = {CpuMMX, 1, 7, {&motion_mmx}, {}};
const MotionVariantSet kMotionIsse = {CpuISSE, 2, 7, {&motion_isse}, {}};
// The 3DNow! level runs the integer-SSE instructions too, so it needs both.
const MotionVariantSet kMotion3dnow = {Cpu3DNow | CpuISSE, 3, 7, {&motion_isse}, {}};
#endif
const MotionVariantSet* const kSets[] = {&kMotionPlain,
#if PELLIX_X86
                                         &kMotionMmx,   &kMotionIsse, &kMotion3dnow,
                                         &kMotionSse2,  &kMotionAvx2, &kMotionAvx512
#endif
};
}  // namespace

const VariantTable<MotionKernels> kMotionVariants = variantTable(kSets);

namespace {
int32_t byteRange(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
}  // namespace

Signature MotionFilter::signature() {
    Signature s{clipParam(),           intParam("thY1", 10), intParam("thY2", 10), intParam("thC1", 10),
                intParam("thC2", 10),  intParam("thT", 10),  intParam("sc_value", 0)};
    appendCommonParams(s);
    return s;
}

MotionFilter::MotionFilter(const ParamValues& params) : PlaneFilter(params) {
    thY1 = byteRange(params.get("thY1").intValue);
    thY2 = byteRange(params.get("thY2").intValue);
    thC1 = byteRange(params.get("thC1").intValue);
    thC2 = byteRange(params.get("thC2").intValue);
    thT = byteRange(params.get("thT").intValue);
    scValue = byteRange(params.get("sc_value").intValue);
}

void MotionFilter::processY(const KernelQuery& q, const Plane& dst, const Plane& prev, const Plane&, const Plane&) {
    const bool sceneChange =
        kernels.select(q)(dst.ptr, dst.pitch, prev.ptr, prev.pitch, thY1, thY2, thT, 0, scValue, w, h);
    sceneDecision = sceneChange ? kSceneChange : kNoSceneChange;
}

void MotionFilter::processU(const KernelQuery& q, const Plane& dst, const Plane& prev, const Plane&, const Plane&) {
    kernels.select(q)(dst.ptr, dst.pitch, prev.ptr, prev.pitch, thC1, thC2, thT, sceneDecision, scValue, wc, hc);
}

void MotionFilter::processV(const KernelQuery& q, const Plane& dst, const Plane& prev, const Plane& s2,
                            const Plane& s3) {
    processU(q, dst, prev, s2, s3);
}

}  // namespace Pellix
