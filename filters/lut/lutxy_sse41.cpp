// px_lutxy's two-variable lookup in 16-byte vectors with SSE4.1's byte inserts.
#include "filters/lut/lutxy.h"

#if PELLIX_X86
#include "framework/vec/vec_sse41.h"
#include "filters/lut/lutxy_simd.h"

namespace Pellix {

extern const LutxyVariantSet kLutxySse41 = lutxySet<Sse41>(CpuSSE41);

}  // namespace Pellix

#endif  // PELLIX_X86
