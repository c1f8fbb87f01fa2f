// px_lutxy's two-variable lookup of 16-bit samples by AVX2 gathers.
#include "filters/lut/lutxy.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"
#include "filters/lut/lutxy_simd.h"

namespace Pellix {

extern const LutxyVariantSet kLutxyAvx2 = lutxyWordSet<Avx2>(CpuAVX2);

}  // namespace Pellix

#endif  // PELLIX_X86
