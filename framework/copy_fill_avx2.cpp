// The plane fill and copy in 32-byte AVX2 vectors.
#include "framework/copy_fill.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "framework/copy_fill_simd.h"

namespace Pellix {

extern const CopyFillVariantSet kCopyFillAvx2 = copyFillSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
