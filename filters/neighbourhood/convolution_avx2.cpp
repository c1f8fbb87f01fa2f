// px_convolution's integer and real kernels with 32-byte vectors.
#include "filters/neighbourhood/convolution.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/neighbourhood/convolution_simd.h"

namespace Pellix {

extern const ConvolutionVariantSet kConvolutionAvx2 = convolutionSet<Avx2, Avx2Double>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
