// px_merge in 64-byte AVX-512 vectors, the ends of rows masked.
#include "filters/point/merge.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/merge_simd.h"

namespace Pellix {

extern const MergeVariantSet kMergeAvx512 = mergeSet<Avx512, RoundedBlend>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
