// The px_edge kernels with 16-byte vectors.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/edge_simd.h"
#include "framework/vec/vec_sse2.h"

namespace Pellix {

extern const EdgeVariantSet kEdgeSse2 = edgeSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
