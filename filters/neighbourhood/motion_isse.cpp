// Integer-SSE form of px_motion's scene test: the sum of absolute differences instruction, 8
// bytes per step in passes of 64 bytes with a non-temporal prefetch 192 bytes ahead. The kernel
// built on it serves levels 2 and 3.
#include "filters/neighbourhood/motion.h"
#include "framework/copy_fill.h"
#include "framework/simd.h"

#if PELLIX_X86

namespace Pellix {

__attribute__((target("mmx,sse"))) uint64_t sumAbsDiff_isse(const uint8_t* a, int32_t aPitch, const uint8_t* b,
                                                            int32_t bPitch, int32_t width, int32_t height) {
    uint64_t total = 0;
    for (int32_t y = 0; y < height; ++y, a += aPitch, b += bPitch) {
        // Each step adds at most 8 x 255 to the low 32 bits, so a row cannot wrap them.
        __m64 row = _mm_setzero_si64();
        int32_t x = 0;
        for (; x + 64 <= width; x += 64) {
            PrefetchNTA::read(a + x, 192);
            PrefetchNTA::read(b + x, 192);
            for (int k = 0; k < 64; k += 8) row = _mm_add_pi32(row, _mm_sad_pu8(load8(a + x + k), load8(b + x + k)));
        }
        for (; x + 8 <= width; x += 8) row = _mm_add_pi32(row, _mm_sad_pu8(load8(a + x), load8(b + x)));
        total += static_cast<uint32_t>(_mm_cvtsi64_si32(row));
    }
    return total;
}

__attribute__((target("mmx,sse"))) bool motion_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* prev,
                                                    int32_t prevPitch, int32_t low, int32_t high, int32_t thT,
                                                    int32_t decision, int32_t fill, int32_t width, int32_t height,
                                                    int32_t bits) {
    return motionPlane<uint8_t>(&sumAbsDiff_isse, &motionDiff_mmx, &fillPlane_mmx, dst, dstPitch, prev, prevPitch, low,
                                high, thT, decision, fill, width, height, bits);
}

}  // namespace Pellix

#endif  // PELLIX_X86
