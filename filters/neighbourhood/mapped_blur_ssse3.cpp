// The px_mappedblur kernels with 16-byte vectors and SSSE3's byte multiply-add, which weighs two
// neighbours per instruction where SSE2 widens and multiplies each.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/mapped_blur_simd.h"
#include "framework/vec/vec_ssse3.h"

namespace Pellix {

extern const MappedBlurVariantSet kMappedBlurSsse3 = mappedBlurSet<Ssse3, true>(CpuSSSE3);

}  // namespace Pellix

#endif  // PELLIX_X86
