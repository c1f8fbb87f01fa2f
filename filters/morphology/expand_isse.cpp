// Integer-SSE forms of the square px_expand and px_inpand: the vector kernel over 8-byte MMX
// registers, whose packed byte maximum and minimum are integer-SSE instructions. Bytes only: the
// 16-bit kernels start at SSE2.
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "filters/morphology/morphology_simd.h"
#include "framework/vec/vec_mmx.h"

namespace Pellix {

extern const MorphologyVariantSet kMorphologyIsse = {CpuISSE,
                                                     1,
                                                     7,
                                                     {{{&morphology_simd::extremeVector<Mmx, uint8_t, Shrink, SquareWindow>},
                                                       {&morphology_simd::extremeVector<Mmx, uint8_t, Grow, SquareWindow>}},
                                                      {}},
                                                     {}};

}  // namespace Pellix

#endif  // PELLIX_X86
