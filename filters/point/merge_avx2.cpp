// px_merge in 32-byte AVX2 vectors.
#include "filters/point/merge.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/point/merge_simd.h"

namespace Pellix {

extern const MergeVariantSet kMergeAvx2 = mergeSet<Avx2, RoundedBlend>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
