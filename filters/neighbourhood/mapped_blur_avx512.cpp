// The px_mappedblur kernels with 64-byte vectors.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/neighbourhood/mapped_blur_simd.h"
#include "framework/vec/vec_avx512.h"

namespace Pellix {

extern const MappedBlurVariantSet kMappedBlurAvx512 = mappedBlurSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
