// px_logic in 16-byte SSE2 vectors, all six operators.
#include "filters/point/logic.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/point/logic_simd.h"

namespace Pellix {

extern const LogicVariantSet kLogicSse2 = logicSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
