// The px_edge kernels with 32-byte vectors.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/edge_simd.h"
#include "framework/vec/vec_avx2.h"

namespace Pellix {

extern const EdgeVariantSet kEdgeAvx2 = edgeSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
