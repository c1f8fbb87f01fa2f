/*
 * Fills and copies rectangles of 8-bit and 16-bit samples in portable C++, and joins these kernels
 * to the MMX and vector ones in kCopyFillVariants, which fillKernelsOf and copyKernelsOf read. The
 * vector forms also call plain routines from here when pointRows returns false, so these have to
 * handle any width.
 */
#include "framework/copy_fill.h"

#include <cstring>

namespace Pellix {

void fillPlane_c(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    const uint8_t v = static_cast<uint8_t>(value);
    // The multiplication repeats the byte in all four places: 0x12 gives 0x12121212, the same in
    // either byte order.
    const uint32_t word = 0x01010101u * v;
    for (int32_t r = 0; r < height; ++r, dst += pitch) {
        int32_t c = 0;
        // A width of 10 takes two words, at 0 and 4, then bytes 8 and 9; memcpy lets dst have any
        // alignment.
        for (; c + 4 <= width; c += 4) std::memcpy(dst + c, &word, 4);
        for (; c < width; ++c) dst[c] = v;
    }
}

void copyPlane_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch) {
        int32_t c = 0;
        for (; c + 4 <= width; c += 4) std::memcpy(dst + c, src + c, 4);
        for (; c < width; ++c) dst[c] = src[c];
    }
}

void fillPlane16_c(uint16_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    const auto v = static_cast<uint16_t>(value);
    for (int32_t r = 0; r < height; ++r, dst = advance(dst, pitch))
        for (int32_t c = 0; c < width; ++c) dst[c] = v;
}

void copyPlane16_c(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch, int32_t width,
                   int32_t height) {
    // The pitches count bytes but the width counts samples, hence the doubling.
    for (int32_t r = 0; r < height; ++r, dst = advance(dst, dstPitch), src = advance(src, srcPitch))
        std::memcpy(dst, src, static_cast<size_t>(width) * 2);
}

namespace {
const CopyFillVariantSet kCopyFillPlain = {0, 0, 0, {&fillPlane_c, &copyPlane_c}, {&fillPlane16_c, &copyPlane16_c}};
#if PELLIX_X86
// One MMX fill serves all three levels; only the required flags differ.
const CopyFillVariantSet kCopyFillMmx = {CpuMMX, 1, 7, {&fillPlane_mmx, &copyPlane_mmx}, {}};
const CopyFillVariantSet kCopyFillIsse = {CpuISSE, 2, 7, {&fillPlane_mmx, &copyPlane_isse}, {}};
// Level 3 is split in two because its fill and copy need different flags; each set leaves null the
// kernel that the other supplies.
const CopyFillVariantSet kCopyFill3dnow = {Cpu3DNow, 3, 7, {&fillPlane_mmx, nullptr}, {}};
const CopyFillVariantSet kCopyFill3dnowIsse = {Cpu3DNow | CpuISSE, 3, 7, {nullptr, &copyPlane_isse}, {}};
#endif
const CopyFillVariantSet* const kSets[] = {&kCopyFillPlain,
#if PELLIX_X86
                                           &kCopyFillMmx,  &kCopyFillIsse, &kCopyFill3dnow, &kCopyFill3dnowIsse,
                                           &kCopyFillSse2, &kCopyFillAvx2, &kCopyFillAvx512
#endif
};
}  // namespace

const VariantTable<CopyFillKernels> kCopyFillVariants = variantTable(kSets);

}  // namespace Pellix
