// px_convolution's integer and real kernels with 16-byte vectors (the x86-64 baseline).
#include "filters/neighbourhood/convolution.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/neighbourhood/convolution_simd.h"

namespace Pellix {

extern const ConvolutionVariantSet kConvolutionSse2 = convolutionSet<Sse2, Sse2Double>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
