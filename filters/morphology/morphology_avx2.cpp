// The morphology kernels with 32-byte vectors; the byte means divide through the table of
// reciprocals, the 16-bit ones multiply by a reciprocal looked up among eight floats.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_avx2.h"

namespace Pellix {

extern const MorphologyVariantSet kMorphologyAvx2 =
    morphologySet<Avx2, morphology_simd::TableMean, morphology_simd::ReciprocalWordMean>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
