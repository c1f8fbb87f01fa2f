// The plane fill and copy in 64-byte AVX-512 vectors, the ends of rows masked.
#include "framework/copy_fill.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "framework/copy_fill_simd.h"

namespace Pellix {

extern const CopyFillVariantSet kCopyFillAvx512 = copyFillSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
