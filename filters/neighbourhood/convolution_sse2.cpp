// px_convolution's integer and real kernels with 16-byte vectors (the x86-64 baseline).
#include "filters/neighbourhood/convolution_real.h"
#include "filters/neighbourhood/convolution_simd.h"
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"

namespace Pellix {

void convolutionInt_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                         const int32_t* horizontal, const int32_t* vertical, int32_t hTaps, int32_t vTaps, int32_t width,
                         int32_t height) {
    convolutionIntKernel<Sse2>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

void convolutionReal_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const float* horizontal,
                          const float* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height) {
    convolutionRealRows(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
