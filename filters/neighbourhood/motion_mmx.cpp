// MMX form of px_motion's thresholded difference, 8 pixels per step in passes of 64 bytes, and
// the level-1 kernel built on it.
#include "filters/neighbourhood/motion.h"
#include "filters/neighbourhood/two_thresholds.h"
#include "framework/copy_fill.h"
#include "framework/rows_mmx.h"

#if PELLIX_X86
#include "framework/vec/vec_mmx.h"

namespace Pellix {

// The bit depth goes unused: samples here are bytes, so the largest mask value is 255 whatever the
// caller passes.
__attribute__((target("mmx"))) void motionDiff_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev,
                                                   int32_t prevPitch, int32_t low, int32_t high, int32_t width,
                                                   int32_t height, int32_t) {
    // The cast to char keeps the bit pattern: 200 becomes the byte 0xC8, which the rule then
    // compares as unsigned.
    const __m64 t1 = _mm_set1_pi8(static_cast<char>(low)), t2 = _mm_set1_pi8(static_cast<char>(high));
    combineRows<NoPrefetch>(
        dst, dstPitch, prev, prevPitch, width, height,
        [=](__m64 cur, __m64 before) {
            // Saturating subtraction stops at 0, so at most one side is nonzero and the OR is the
            // absolute difference: 10 against 250 gives 0 | 240 = 240.
            const __m64 d = _mm_or_si64(_mm_subs_pu8(cur, before), _mm_subs_pu8(before, cur));
            return twoThresholds<Mmx>(d, t1, t2);
        },
        0);
}

// MMX itself has no instruction for sums of absolute differences, hence the plain sum at this
// level.
__attribute__((target("mmx"))) bool motion_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev,
                                               int32_t prevPitch, int32_t low, int32_t high, int32_t thT,
                                               int32_t decision, int32_t fill, int32_t width, int32_t height,
                                               int32_t bits) {
    return motionPlane<uint8_t>(&sumAbsDiff_c<uint8_t>, &motionDiff_mmx, &fillPlane_mmx, dst, dstPitch, prev,
                                prevPitch, low, high, thT, decision, fill, width, height, bits);
}

}  // namespace Pellix

#endif  // PELLIX_X86
