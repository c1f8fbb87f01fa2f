// Lookups in 64-byte AVX-512 vectors, the ends of rows masked: bytes by shuffles, 16-bit samples by
// gathers.
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

extern const LutVariantSet kLutAvx512 = lutSet<Avx512, SliceLookup<Avx512>, true>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
