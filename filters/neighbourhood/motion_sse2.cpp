// px_motion with 16-byte vectors (the x86-64 baseline).
#include "filters/neighbourhood/motion.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"
#include "filters/neighbourhood/motion_simd.h"

namespace Pellix {

extern const MotionVariantSet kMotionSse2 = motionSet<Sse2>(CpuSSE2);

}  // namespace Pellix

#endif  // PELLIX_X86
