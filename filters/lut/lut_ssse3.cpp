// Byte lookups in 16-byte vectors with SSSE3 (pshufb; without pblendvb the blends are bitwise).
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_ssse3.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

extern const LutVariantSet kLutSsse3 = lutSet<Ssse3, SliceLookup<Ssse3>>(CpuSSSE3);

}  // namespace Pellix

#endif  // PELLIX_X86
