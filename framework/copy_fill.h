// The plane base's own routines: fill a rectangle with one value, copy a rectangle.
#pragma once

#include "framework/kernels.h"
#include "framework/plane_filter.h"

namespace Pellix {

void fillPlane_c(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void copyPlane_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);

#if PELLIX_X86
// Widths a multiple of 8; only the rectangle's samples are written.
void fillPlane_mmx(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void copyPlane_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
void copyPlane_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
// Any width, in 16-, 32- and 64-byte vectors.
void fillPlane_sse2(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void fillPlane_avx2(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void fillPlane_avx512(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void copyPlane_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
void copyPlane_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
void copyPlane_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                      int32_t height);
#endif

// The candidates: plain, then levels 1 (mmx), 2 (isse) and 3 (3DNow!; the copy needs isse too
// for its prefetchnta), then the vector levels.
void addFillKernels(KernelList& list);
void addCopyKernels(KernelList& list);

}  // namespace Pellix
