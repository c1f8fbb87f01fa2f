// Byte lookups in 16-byte vectors with SSE4.1 (pshufb and pblendvb).
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_sse41.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

extern const LutVariantSet kLutSse41 = lutSet<Sse41, SliceLookup<Sse41>>(CpuSSE41, CpuSSSE3);

}  // namespace Pellix

#endif  // PELLIX_X86
