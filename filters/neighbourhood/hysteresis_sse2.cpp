// px_hysteresis with 16-byte vectors (the x86-64 baseline).
#include "filters/neighbourhood/hysteresis.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/neighbourhood/hysteresis_simd.h"

namespace Pellix {

extern const HysteresisVariantSet kHysteresisSse2 = hysteresisSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
