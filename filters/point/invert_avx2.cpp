// px_invert in 32-byte AVX2 vectors.
#include "filters/point/invert.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/point/invert_simd.h"

namespace Pellix {

extern const InvertVariantSet kInvertAvx2 = invertSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
