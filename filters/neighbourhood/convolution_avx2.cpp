// px_convolution's integer and real kernels with 32-byte vectors.
#include "filters/neighbourhood/convolution.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/neighbourhood/convolution_real_simd.h"
#include "filters/neighbourhood/convolution_simd.h"

namespace Pellix {

extern const ConvolutionVariantSet kConvolutionAvx2 = vectorSet<ConvolutionKernels>(
    CpuAVX2, {&convolutionIntKernel<Avx2>, &convolutionRealVector<Avx2Double>});

}  // namespace Pellix

#endif  // PELLIX_X86
