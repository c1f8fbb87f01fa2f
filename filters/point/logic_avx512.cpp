// px_logic in 64-byte AVX-512 vectors, the ends of rows masked, all six operators.
#include "filters/point/logic.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/point/logic_simd.h"

namespace Pellix {

extern const LogicVariantSet kLogicAvx512 = logicSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
