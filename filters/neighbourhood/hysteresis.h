// px_hysteresis: every 8-connected region of non-zero growth-mask pixels that holds at least one
// pixel non-zero in both masks becomes max (255 at 8 bits); everything else becomes 0.
#pragma once

#include <vector>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// `visited` holds at least width x height bytes; its contents on entry do not matter. The output
// samples are 0 and 2^bits - 1.
template <class T>
using HysteresisKernel = void (*)(T* dst, int32_t dstPitch, const T* seed, int32_t seedPitch, const T* growth,
                                  int32_t growthPitch, uint8_t* visited, int32_t width, int32_t height, int32_t bits);

template <class T>
void hysteresis_c(T* dst, int32_t dstPitch, const T* seed, int32_t seedPitch, const T* growth, int32_t growthPitch,
                  uint8_t* visited, int32_t width, int32_t height, int32_t bits);

template <class T>
struct HysteresisKernels {
    HysteresisKernel<T> hysteresis;
};
using HysteresisVariantSet = VariantSet<HysteresisKernels>;
// Plain, then SSE2, AVX2 and AVX-512 for any area: the same regions found on bit rows
// (hysteresis_simd.h).
extern const VariantTable<HysteresisKernels> kHysteresisVariants;
#if PELLIX_X86
extern const HysteresisVariantSet kHysteresisSse2, kHysteresisAvx2, kHysteresisAvx512;
#endif

template <class T>
KernelList<HysteresisKernel<T>> hysteresisKernels() {
    return kernelListOf<T>(kHysteresisVariants, [](const HysteresisKernels<T>& k) { return k.hysteresis; });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class HysteresisFilter : public PlaneFilter {
public:
    static constexpr const char* name = "px_hysteresis";
    static constexpr FrameSet frameSet = FrameSets::newFromFirstAndSecond;
    static Signature signature();
    explicit HysteresisFilter(const ParamValues& params);

protected:
    void processY(const KernelQuery& query, const Plane& dst, const Plane& seed, const Plane& growth,
                  const Plane&) override;
    void processU(const KernelQuery& query, const Plane& dst, const Plane& seed, const Plane& growth,
                  const Plane&) override;
    void processV(const KernelQuery& query, const Plane& dst, const Plane& seed, const Plane& growth,
                  const Plane&) override;

private:
    // Sized for the luma rectangle on first use; the chroma rectangle is never larger.
    uint8_t* visitedMap();
    void run(const KernelQuery& query, const Plane& dst, const Plane& seed, const Plane& growth, int32_t width,
             int32_t height);

    KernelList<HysteresisKernel<T>> kernels = hysteresisKernels<T>();
    std::vector<uint8_t> visited;
    bool visitedReady = false;
};

}  // namespace Pellix
