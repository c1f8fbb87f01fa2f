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

void addMotionKernels(KernelList& list) {
    list.add(&motion_c, 0, 0);
#if PELLIX_X86
    list.add(&motion_mmx, 1, CpuMMX, 7);
    list.add(&motion_isse, 2, CpuISSE, 7);
    // The 3DNow! level runs the integer-SSE instructions too, so it needs both.
    list.add(&motion_isse, 3, Cpu3DNow | CpuISSE, 7);
    addVectorKernels(list, &motion_sse2, &motion_avx2, &motion_avx512);
#endif
}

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
    addMotionKernels(kernels);
}

void MotionFilter::processY(AnyKernel kernel, const Plane& dst, const Plane& prev, const Plane&, const Plane&) {
    const bool sceneChange = kernelAs<MotionKernel>(kernel)(dst.ptr, dst.pitch, prev.ptr, prev.pitch, thY1, thY2, thT,
                                                            0, scValue, w, h);
    sceneDecision = sceneChange ? kSceneChange : kNoSceneChange;
}

void MotionFilter::processU(AnyKernel kernel, const Plane& dst, const Plane& prev, const Plane&, const Plane&) {
    kernelAs<MotionKernel>(kernel)(dst.ptr, dst.pitch, prev.ptr, prev.pitch, thC1, thC2, thT, sceneDecision, scValue,
                                   wc, hc);
}

void MotionFilter::processV(AnyKernel kernel, const Plane& dst, const Plane& prev, const Plane& s2, const Plane& s3) {
    processU(kernel, dst, prev, s2, s3);
}

}  // namespace Pellix
