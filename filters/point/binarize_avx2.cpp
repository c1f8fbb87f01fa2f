// px_binarize in 32-byte AVX2 vectors.
#include "filters/point/binarize.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/point/binarize_simd.h"

namespace Pellix {

extern const BinarizeVariantSet kBinarizeAvx2 = binarizeSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
