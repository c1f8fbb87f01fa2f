// px_motion with 32-byte vectors.
#include "filters/neighbourhood/motion.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/neighbourhood/motion_simd.h"

namespace Pellix {

extern const MotionVariantSet kMotionAvx2 = motionSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
