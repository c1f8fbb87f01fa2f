// The px_mappedblur kernels with 16-byte vectors.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/mapped_blur_simd.h"
#include "framework/vec/vec_sse2.h"

namespace Pellix {

extern const MappedBlurVariantSet kMappedBlurSse2 = mappedBlurSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
