// px_binarize in 64-byte AVX-512 vectors, the ends of rows masked.
#include "filters/point/binarize.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/binarize_simd.h"

namespace Pellix {

extern const BinarizeVariantSet kBinarizeAvx512 = binarizeSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
