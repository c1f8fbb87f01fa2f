// px_lutxy's two-variable lookup of 16-bit samples by AVX-512 gathers, the ends of rows masked.
#include "filters/lut/lutxy.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"
#include "filters/lut/lutxy_simd.h"

namespace Pellix {

extern const LutxyVariantSet kLutxyAvx512 = lutxyWordSet<Avx512>(CpuAVX512);

}  // namespace Pellix

#endif  // PELLIX_X86
