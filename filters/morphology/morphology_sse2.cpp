// The morphology kernels with 16-byte vectors. SSE2 has no byte shuffle for the table of
// reciprocals, nor a lookup of floats, so the means divide in single precision instead
// (morphology_simd::FloatMean for bytes, FloatWordMean for 16-bit samples).
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_sse2.h"

namespace Pellix {

extern const MorphologyVariantSet kMorphologySse2 =
    morphologySet<Sse2, morphology_simd::FloatMean, morphology_simd::FloatWordMean>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
