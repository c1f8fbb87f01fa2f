// The morphology kernels with 64-byte vectors; the means as in the AVX2 set.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_avx512.h"

namespace Pellix {

extern const MorphologyVariantSet kMorphologyAvx512 =
    morphologySet<Avx512, morphology_simd::TableMean, morphology_simd::ReciprocalWordMean>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
