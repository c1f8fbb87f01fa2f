// px_binarize in 16-byte SSE2 vectors.
#include "filters/point/binarize.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/binarize_simd.h"

namespace Pellix {

extern const BinarizeVariantSet kBinarizeSse2 = binarizeSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
