// The means of px_inflate and px_deflate with 16-byte vectors and SSSE3's byte shuffle, which
// looks up the reciprocals as the wider sets do. The other morphology kernels gain nothing from
// SSSE3 and stay with the SSE2 set, and so do the 16-bit means (SSSE3 has no lookup of floats).
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_ssse3.h"

namespace Pellix {

extern const MorphologyVariantSet kMorphologySsse3 = meanSet<Ssse3, morphology_simd::TableMean>(CpuSSSE3);

}  // namespace Pellix

#endif  // PELLIX_X86
