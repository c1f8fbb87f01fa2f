// MMX forms of the plane fill and copy: 64 bytes per step in eight 8-byte registers, then 8 bytes
// per step; rows are walked one by one so that nothing outside the rectangle is written.
#include "framework/copy_fill.h"
#include "framework/simd.h"

#if PELLIX_X86

namespace Pellix {

// The fill stops at the last whole 8 bytes: a width of 20 would leave columns 16 to 19 unwritten.
__attribute__((target("mmx"))) void fillPlane_mmx(uint8_t* dst, int32_t pitch, int32_t width, int32_t height,
                                                  int32_t value) {
    const __m64 v = _mm_set1_pi8(static_cast<char>(value));
    for (int32_t r = 0; r < height; ++r, dst += pitch) {
        int32_t c = 0;
        for (; c + 64 <= width; c += 64) {
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 8) store8(dst + c + k, v);
        }
        for (; c + 8 <= width; c += 8) store8(dst + c, v);
    }
}

namespace {

// Both copies share this loop and differ in Prefetch alone. A remainder below 8 bytes is not
// copied, so the width must be a multiple of 8.
template <class Prefetch>
inline void copyRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                     int32_t height) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch) {
        int32_t c = 0;
        for (; c + 64 <= width; c += 64) {
            // The hint reaches 384 bytes, six steps, ahead and may point past the row's end; a
            // prefetch instruction raises no fault there.
            Prefetch::read(src + c, 384);
            // All eight loads come before the first store, so a block is read whole before any of
            // it is written.
            __m64 m[8];
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) m[k] = load8(src + c + 8 * k);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) store8(dst + c + 8 * k, m[k]);
        }
        for (; c + 8 <= width; c += 8) store8(dst + c, load8(src + c));
    }
}

}  // namespace

__attribute__((target("mmx"))) void copyPlane_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                  int32_t srcPitch, int32_t width, int32_t height) {
    copyRows<NoPrefetch>(dst, dstPitch, src, srcPitch, width, height);
}

// The sse target is there for prefetchnta, which is not an MMX instruction.
__attribute__((target("mmx,sse"))) void copyPlane_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src,
                                                       int32_t srcPitch, int32_t width, int32_t height) {
    copyRows<PrefetchNTA>(dst, dstPitch, src, srcPitch, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
