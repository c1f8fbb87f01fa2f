// MMX forms of px_edge: the vector kernel over 8-byte MMX registers, with the custom detector's
// division as a shift (MMX has no unsigned high multiplication).
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/edge_simd.h"
#include "framework/vec/vec_mmx.h"

namespace Pellix {

extern const EdgeVariantSet kEdgeMmx = {CpuMMX, 1, 7, edgeKernelsOf<Mmx, false>(), {}};

}  // namespace Pellix

#endif  // PELLIX_X86
