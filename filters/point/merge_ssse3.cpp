// px_merge in 16-byte vectors with SSSE3, whose pmulhrsw gives the rounded blend of bytes (the
// 16-bit samples gain nothing from SSSE3 and keep the SSE2 form).
#include "filters/point/merge.h"

#if PELLIX_X86
#include "framework/vec/vec_ssse3.h"
#include "filters/point/merge_simd.h"

namespace Pellix {

extern const MergeVariantSet kMergeSsse3 = mergeSet<Ssse3, RoundedBlend, false>(CpuSSSE3);

}  // namespace Pellix

#endif  // PELLIX_X86
