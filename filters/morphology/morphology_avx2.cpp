// The morphology kernels with 32-byte vectors; the means divide through the table of reciprocals.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_avx2.h"

namespace Pellix {

extern const MorphologyVariantSet kMorphologyAvx2 = morphologySet<Avx2, morphology_simd::TableMean>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
