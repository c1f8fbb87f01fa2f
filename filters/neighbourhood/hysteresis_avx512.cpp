// px_hysteresis with 64-byte vectors.
#include "filters/neighbourhood/hysteresis.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/neighbourhood/hysteresis_simd.h"

namespace Pellix {

extern const HysteresisVariantSet kHysteresisAvx512 = hysteresisSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
