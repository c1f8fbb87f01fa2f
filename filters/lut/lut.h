// px_lut: every processed sample s becomes table[s], the table of its plane computed from a
// polish expression in x when the filter is created (or, where the expression runs on integer
// lanes, its compiled code, which gives the same samples faster).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/lut/lut_tables.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// A table of 2^bits entries (and one more at depth, which a vector lookup may read past the
// last). At 9 to 15 bits a word above the largest sample is looked up as the largest.
template <class T>
using LutKernel = void (*)(T* ptr, int32_t pitch, int32_t width, int32_t height, const T* table, int32_t bits);
// dst[i] = table[src[i]]: px_lutxy's tables that depend on the second clip's sample alone.
template <class T>
using LutFromSourceKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width,
                                     int32_t height, const T* table, int32_t bits);

template <class T>
void lut_c(T* ptr, int32_t pitch, int32_t width, int32_t height, const T* table, int32_t bits);
template <class T>
void lutFromSource_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height,
                     const T* table, int32_t bits);

template <class T>
struct LutKernels {
    LutKernel<T> lut;
    LutFromSourceKernel<T> fromSource;
};
using LutVariantSet = VariantSet<LutKernels>;
// Plain, then any width: bytes by sixteen 16-entry shuffles with SSSE3 and up (lut_ssse3.cpp to
// lut_avx512.cpp) or 128-entry permutes with AVX-512 VBMI (lut_avx512vbmi.cpp); 16-bit samples
// by gathers with AVX2 and AVX-512.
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

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class LutFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_lut";
    static constexpr FrameSet frameSet = FrameSets::inPlace;
    static Signature signature();
    explicit LutFilter(const ParamValues& params);

    const PlaneLookup& lookup(int plane) const { return lookups[plane]; }

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    PlaneLookup lookups[3];
    std::vector<std::shared_ptr<const CompiledExpr>> code;
    KernelList<LutKernel<T>> kernels = lutKernels<T>();
};

}  // namespace Pellix
