// px_merge in 16-byte SSE2 vectors.
#include "filters/point/merge.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/merge_simd.h"

namespace Pellix {

extern const MergeVariantSet kMergeSse2 = mergeSet<Sse2, WrappedBlend>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
