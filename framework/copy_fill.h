// The plane base's own routines: fill a rectangle with one value, copy a rectangle.
#pragma once

#include "framework/kernels.h"
#include "framework/plane_filter.h"

namespace Pellix {

void fillPlane_c(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void copyPlane_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
// 16-bit samples; the fill takes the low 16 bits of the value.
void fillPlane16_c(uint16_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void copyPlane16_c(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch, int32_t width,
                   int32_t height);
// The plain fill by sample type, for kernels written once for both.
inline void fillPlane_c(uint16_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    fillPlane16_c(dst, pitch, width, height, value);
}

#if PELLIX_X86
// Widths a multiple of 8; only the rectangle's samples are written.
void fillPlane_mmx(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
void copyPlane_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
void copyPlane_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
#endif

// The family of the plane base's routines.
template <class T>
struct CopyFillKernels {
    FillKernel<T> fill;
    CopyKernel<T> copy;
};
using CopyFillVariantSet = VariantSet<CopyFillKernels>;

// Plain, then levels 1 (mmx), 2 (isse) and 3 (3DNow!; the copy needs isse too for its
// prefetchnta) for bytes, then the vector sets (copy_fill_<set>.cpp), which take any width at
// both depths.
extern const VariantTable<CopyFillKernels> kCopyFillVariants;
#if PELLIX_X86
extern const CopyFillVariantSet kCopyFillSse2, kCopyFillAvx2, kCopyFillAvx512;
#endif

template <class T>
KernelList<FillKernel<T>> fillKernelsOf() {
    return kernelListOf<T>(kCopyFillVariants, [](const CopyFillKernels<T>& k) { return k.fill; });
}
template <class T>
KernelList<CopyKernel<T>> copyKernelsOf() {
    return kernelListOf<T>(kCopyFillVariants, [](const CopyFillKernels<T>& k) { return k.copy; });
}

}  // namespace Pellix
