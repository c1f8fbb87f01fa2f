// px_invert: every processed sample x becomes max - x (255 - x at 8 bits).
#pragma once

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// Samples are 0..2^bits - 1.
template <class T>
using InvertKernel = void (*)(T* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits);

template <class T>
void invert_c(T* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits);
#if PELLIX_X86
void invert_mmx(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits);
void invert_isse(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits);
void invert_3dnow(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits);
#endif

template <class T>
struct InvertKernels {
    InvertKernel<T> invert;
};
using InvertVariantSet = VariantSet<InvertKernels>;
// Plain, MMX (levels 1 to 3, widths a multiple of 8), then the vector sets (invert_<set>.cpp).
extern const VariantTable<InvertKernels> kInvertVariants;
#if PELLIX_X86
extern const InvertVariantSet kInvertSse2, kInvertAvx2, kInvertAvx512;
#endif

template <class T>
KernelList<InvertKernel<T>> invertKernels() {
    return kernelListOf<T>(kInvertVariants, [](const InvertKernels<T>& k) { return k.invert; });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class InvertFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_invert";
    static constexpr FrameSet frameSet = FrameSets::inPlace;
    static Signature signature();
    explicit InvertFilter(const ParamValues& params);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    KernelList<InvertKernel<T>> kernels = invertKernels<T>();
};

}  // namespace Pellix
