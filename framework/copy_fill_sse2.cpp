// The plane fill and copy in 16-byte SSE2 vectors.
#include "framework/copy_fill.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "framework/copy_fill_simd.h"

namespace Pellix {

extern const CopyFillVariantSet kCopyFillSse2 = copyFillSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
