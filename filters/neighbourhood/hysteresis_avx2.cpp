// px_hysteresis with 32-byte vectors.
#include "filters/neighbourhood/hysteresis.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/neighbourhood/hysteresis_simd.h"

namespace Pellix {

extern const HysteresisVariantSet kHysteresisAvx2 = hysteresisSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
