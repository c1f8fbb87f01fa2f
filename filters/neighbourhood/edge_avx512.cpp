// The px_edge kernels with 64-byte vectors.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/edge_simd.h"
#include "framework/vec/vec_avx512.h"

namespace Pellix {

extern const EdgeVariantSet kEdgeAvx512 = edgeSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
