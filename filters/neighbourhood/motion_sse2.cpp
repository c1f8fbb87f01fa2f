// px_motion with 16-byte vectors (the x86-64 baseline).
#include "filters/neighbourhood/motion_simd.h"
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"

namespace Pellix {

bool motion_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                 int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height) {
    return motionKernel<Sse2>(dst, dstPitch, prev, prevPitch, low, high, thT, decision, fill, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
