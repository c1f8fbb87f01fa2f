// px_motion with 64-byte vectors.
#include "filters/neighbourhood/motion.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/neighbourhood/motion_simd.h"

namespace Pellix {

extern const MotionVariantSet kMotionAvx512 = motionSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
