// px_lut: every processed sample s becomes table[s], the table of its plane computed from a
// polish expression in x when the filter is created.
#pragma once

#include <cstdint>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

template <class T>
using LutKernel = void (*)(T* ptr, int32_t pitch, int32_t width, int32_t height, const T* table);
// dst[i] = table[src[i]]: px_lutxy's tables that depend on the second clip's sample alone.
template <class T>
using LutFromSourceKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width,
                                     int32_t height, const T* table);

void lutPlane(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
void lutFromSource_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                     int32_t height, const uint8_t* table);

template <class T>
struct LutKernels {
    LutKernel<T> lut;
    LutFromSourceKernel<T> fromSource;
};
using LutVariantSet = VariantSet<LutKernels>;
// Plain, then any width: sixteen 16-entry shuffles with SSSE3 and up (lut_ssse3.cpp to
// lut_avx512.cpp), 128-entry permutes with AVX-512 VBMI (lut_avx512vbmi.cpp).
extern const VariantTable<LutKernels> kLutVariants;
#if PELLIX_X86
extern const LutVariantSet kLutSsse3, kLutSse41, kLutAvx2, kLutAvx512, kLutAvx512vbmi;
#endif

template <class T>
KernelList<LutKernel<T>> lutKernels() {
    return kernelListOf<T>(kLutVariants, [](const LutKernels<T>& k) { return k.lut; });
}
template <class T>
KernelList<LutFromSourceKernel<T>> lutFromSourceKernels() {
    return kernelListOf<T>(kLutVariants, [](const LutKernels<T>& k) { return k.fromSource; });
}

class LutFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_lut";
    static constexpr FrameSet frameSet = FrameSets::inPlace;
    static Signature signature();
    explicit LutFilter(const ParamValues& params);

    const uint8_t* table(int plane) const { return tables[plane]; }

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    uint8_t tables[3][256] = {};  // Y, U, V
    KernelList<LutKernel<uint8_t>> kernels;
};

}  // namespace Pellix
