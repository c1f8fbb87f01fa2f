// MMX forms of px_logic: one packed instruction per 8 samples, in 64-sample blocks. Integer SSE
// adds a prefetcht0 384 bytes ahead in both rows at each block; 3DNow! makes the output row's
// hint a prefetchw and keeps prefetcht0 for clip 2's row.
#include "filters/point/logic.h"
#include "framework/rows_mmx.h"

#if PELLIX_X86

namespace Pellix {

namespace {
// Six 64-byte blocks: the hint given at column 0 is for column 384 of the same row.
constexpr intptr_t kPrefetchAhead = 384;

// Op supplies the instruction and Prefetch the hint, so the three levels share this one body. It
// is forced inline because the target attribute that permits the instructions sits on the callers.
template <class Op, class Prefetch>
inline __attribute__((always_inline)) void logicRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                     int32_t srcPitch, int32_t width, int32_t height) {
    // The output row's samples go in as d and clip 2's as s. The order counts for LogicAndNot: d =
    // 0xF0 and s = 0x3C give 0xC0, while the reverse would give 0x0C.
    combineRows<Prefetch>(
        dst, dstPitch, src, srcPitch, width, height, [](__m64 d, __m64 s) { return Op::packed(d, s); },
        kPrefetchAhead);
}
}  // namespace

template <class Op>
__attribute__((target("mmx"))) void logic_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                                              int32_t width, int32_t height) {
    // Stops LogicMin and LogicMax at compile time, as their packed() uses integer-SSE instructions
    // that an MMX-only CPU lacks. The MMX set in logic.cpp holds null in those two slots to match.
    static_assert(!Op::needsIsse, "this operator has no MMX-only form");
    logicRows<Op, NoPrefetch>(dst, dstPitch, src, srcPitch, width, height);
}
template <class Op>
__attribute__((target("mmx,sse"))) void logic_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                   int32_t srcPitch, int32_t width, int32_t height) {
    logicRows<Op, PrefetchT0>(dst, dstPitch, src, srcPitch, width, height);
}
// The target needs sse beside prfchw for the packed minimum and maximum and for the prefetcht0 on
// clip 2's row. The variant set that lists these kernels asks for both CPU flags accordingly.
template <class Op>
__attribute__((target("mmx,sse,prfchw"))) void logic_3dnow(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                           int32_t srcPitch, int32_t width, int32_t height) {
    logicRows<Op, PrefetchW>(dst, dstPitch, src, srcPitch, width, height);
}

// The template bodies are visible only in this file, while logic.cpp takes the kernels' addresses,
// so each operator and level used there needs its line here or the program will not link. MMX has
// four lines, the later levels six.
template void logic_mmx<LogicAnd>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_mmx<LogicAndNot>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_mmx<LogicOr>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_mmx<LogicXor>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_isse<LogicAnd>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_isse<LogicAndNot>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_isse<LogicOr>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_isse<LogicXor>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_isse<LogicMin>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_isse<LogicMax>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_3dnow<LogicAnd>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_3dnow<LogicAndNot>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_3dnow<LogicOr>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_3dnow<LogicXor>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_3dnow<LogicMin>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_3dnow<LogicMax>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);

}  // namespace Pellix

#endif  // PELLIX_X86
