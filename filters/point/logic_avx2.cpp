// px_logic in 32-byte AVX2 vectors, all six operators.
#include "filters/point/logic.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/point/logic_simd.h"

namespace Pellix {

extern const LogicVariantSet kLogicAvx2 = logicSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
