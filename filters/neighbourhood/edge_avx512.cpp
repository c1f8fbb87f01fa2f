// The px_edge kernels with 64-byte vectors.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/edge_simd.h"
#include "framework/vec/vec_avx512.h"

namespace Pellix {

extern const EdgeVariants kEdgeAvx512 = edgeVariants<Avx512>();

}  // namespace Pellix

#endif  // PELLIX_X86
