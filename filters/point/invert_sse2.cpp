// px_invert in 16-byte SSE2 vectors.
#include "filters/point/invert.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/invert_simd.h"

namespace Pellix {

extern const InvertVariantSet kInvertSse2 = invertSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
