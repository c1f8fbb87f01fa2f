// px_hysteresis: every 8-connected region of non-zero growth-mask pixels that holds at least one
// pixel non-zero in both masks becomes 255; everything else becomes 0.
#pragma once

#include <vector>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// `visited` holds at least width x height bytes; its contents on entry do not matter.
using HysteresisKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* seed, int32_t seedPitch,
                                  const uint8_t* growth, int32_t growthPitch, uint8_t* visited, int32_t width,
                                  int32_t height);

void hysteresis_c(uint8_t* dst, int32_t dstPitch, const uint8_t* seed, int32_t seedPitch, const uint8_t* growth,
                  int32_t growthPitch, uint8_t* visited, int32_t width, int32_t height);
#if PELLIX_X86
// SSE2, AVX2 and AVX-512, any area: the same regions found on bit rows (hysteresis_simd.h).
void hysteresis_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* seed, int32_t seedPitch, const uint8_t* growth,
                     int32_t growthPitch, uint8_t* visited, int32_t width, int32_t height);
void hysteresis_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* seed, int32_t seedPitch, const uint8_t* growth,
                     int32_t growthPitch, uint8_t* visited, int32_t width, int32_t height);
void hysteresis_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* seed, int32_t seedPitch, const uint8_t* growth,
                       int32_t growthPitch, uint8_t* visited, int32_t width, int32_t height);
#endif
void addHysteresisKernels(KernelList& list);

class HysteresisFilter : public PlaneFilter {
public:
    static constexpr const char* name = "px_hysteresis";
    static constexpr FrameSet frameSet = FrameSets::newFromFirstAndSecond;
    static Signature signature();
    explicit HysteresisFilter(const ParamValues& params);

protected:
    void processY(AnyKernel kernel, const Plane& dst, const Plane& seed, const Plane& growth, const Plane&) override;
    void processU(AnyKernel kernel, const Plane& dst, const Plane& seed, const Plane& growth, const Plane&) override;
    void processV(AnyKernel kernel, const Plane& dst, const Plane& seed, const Plane& growth, const Plane&) override;

private:
    // Sized for the luma rectangle on first use; the chroma rectangle is never larger.
    uint8_t* visitedMap();
    void run(AnyKernel kernel, const Plane& dst, const Plane& seed, const Plane& growth, int32_t width,
             int32_t height);

    std::vector<uint8_t> visited;
    bool visitedReady = false;
};

}  // namespace Pellix
