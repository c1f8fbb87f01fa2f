// px_invert in 64-byte AVX-512 vectors, the ends of rows masked.
#include "filters/point/invert.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/invert_simd.h"

namespace Pellix {

extern const InvertVariantSet kInvertAvx512 = invertSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
