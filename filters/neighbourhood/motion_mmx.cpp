// MMX form of px_motion's thresholded difference, 8 pixels per step in passes of 64 bytes, and
// the level-1 kernel built on it.
#include "filters/neighbourhood/motion.h"
#include "framework/copy_fill.h"
#include "framework/simd.h"

#if PELLIX_X86

namespace Pellix {

namespace {

// MMX has no unsigned byte comparison: d > t exactly when the saturated d - t is not zero.
// The rule "0 if d <= low, else 255 if d > high, else d" is then (d > low) & ((d > high) | d).
struct Thresholds {
    __m64 low, high, zero, ones;
};

inline __attribute__((always_inline, target("mmx"))) __m64 thresholded(__m64 cur, __m64 prev, const Thresholds& t) {
    const __m64 d = _mm_or_si64(_mm_subs_pu8(cur, prev), _mm_subs_pu8(prev, cur));
    const __m64 notAboveLow = _mm_cmpeq_pi8(_mm_subs_pu8(d, t.low), t.zero);
    const __m64 aboveHigh = _mm_xor_si64(_mm_cmpeq_pi8(_mm_subs_pu8(d, t.high), t.zero), t.ones);
    return _mm_andnot_si64(notAboveLow, _mm_or_si64(d, aboveHigh));
}

}  // namespace

__attribute__((target("mmx"))) void motionDiff_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev,
                                                   int32_t prevPitch, int32_t low, int32_t high, int32_t width,
                                                   int32_t height) {
    const Thresholds t{_mm_set1_pi8(static_cast<char>(low)), _mm_set1_pi8(static_cast<char>(high)),
                       _mm_setzero_si64(), _mm_set1_pi32(-1)};
    for (int32_t y = 0; y < height; ++y, dst += dstPitch, prev += prevPitch) {
        int32_t x = 0;
        for (; x + 64 <= width; x += 64)
            for (int k = 0; k < 64; k += 8) store8(dst + x + k, thresholded(load8(dst + x + k), load8(prev + x + k), t));
        for (; x + 8 <= width; x += 8) store8(dst + x, thresholded(load8(dst + x), load8(prev + x), t));
    }
}

__attribute__((target("mmx"))) bool motion_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* prev,
                                               int32_t prevPitch, int32_t low, int32_t high, int32_t thT,
                                               int32_t decision, int32_t fill, int32_t width, int32_t height) {
    return motionPlane(&sumAbsDiff_c, &motionDiff_mmx, &fillPlane_mmx, dst, dstPitch, prev, prevPitch, low, high,
                       thT, decision, fill, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
