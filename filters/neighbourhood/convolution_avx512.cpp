// px_convolution's integer and real kernels with 64-byte vectors.
#include "filters/neighbourhood/convolution.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/neighbourhood/convolution_simd.h"

namespace Pellix {

extern const ConvolutionVariantSet kConvolutionAvx512 = convolutionSet<Avx512, Avx512Double>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
