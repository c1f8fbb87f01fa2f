// Byte lookups in 64-byte AVX-512 vectors with VBMI, the ends of rows masked: each permute
// looks 64 bytes up in two registers of 128 entries, and the top bit of the sample picks one of
// the two halves of the table.
#include "filters/lut/lut.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512vbmi.h"
#include "filters/lut/lut_simd.h"

namespace Pellix {

extern const LutVariantSet kLutAvx512vbmi = lutSet<Avx512Vbmi, PermuteLookup<Avx512Vbmi>>(CpuAVX512VBMI, CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
