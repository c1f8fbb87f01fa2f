// px_hysteresis with 16-byte vectors (the x86-64 baseline).
#include "filters/neighbourhood/hysteresis_simd.h"
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"

namespace Pellix {

void hysteresis_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* seed, int32_t seedPitch, const uint8_t* growth,
                     int32_t growthPitch, uint8_t* visited, int32_t width, int32_t height) {
    hysteresisKernel<Sse2>(dst, dstPitch, seed, seedPitch, growth, growthPitch, visited, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
