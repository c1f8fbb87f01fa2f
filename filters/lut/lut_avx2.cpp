// Lookups in 32-byte AVX2 vectors: bytes by shuffles, 16-bit samples by gathers.
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

extern const LutVariantSet kLutAvx2 = lutSet<Avx2, SliceLookup<Avx2>, true>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
