// px_convolution: a separable convolution with integer or real kernels of any length, normalised
// by the product of the two kernel sums and clamped to 0..max (255 at 8 bits).
#pragma once

#include <vector>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// Tap k of a kernel of length n sits at offset k - n / 2. Samples outside the width x height
// area are replaced by the nearest border sample, so any area of at least one sample works.
// Samples are 0..max, max = 2^bits - 1.
template <class T>
using ConvolutionIntKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch,
                                      const int32_t* horizontal, const int32_t* vertical, int32_t hTaps,
                                      int32_t vTaps, int32_t width, int32_t height, int32_t bits);
template <class T>
using ConvolutionRealKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch,
                                       const float* horizontal, const float* vertical, int32_t hTaps, int32_t vTaps,
                                       int32_t width, int32_t height, int32_t bits);

// Integer mode: sums wrap like two's-complement integers of 32 bits for bytes and of 64 bits for
// 16-bit samples, divisor 0 becomes 1, and the output is (s + d/2) / d truncated, clamped to
// 0..max.
template <class T>
void convolutionInt_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const int32_t* horizontal,
                      const int32_t* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height,
                      int32_t bits);
// Real mode: rows filtered in double and stored as float, columns summed in double, divided by
// the float divisor (0 becomes 1), clamped to 0..max, then rounded half up; NaN gives 0.
template <class T>
void convolutionReal_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const float* horizontal,
                       const float* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height,
                       int32_t bits);

template <class T>
struct ConvolutionKernels {
    ConvolutionIntKernel<T> integer;
    ConvolutionRealKernel<T> real;
};
using ConvolutionVariantSet = VariantSet<ConvolutionKernels>;
// Plain, then SSE2, AVX2 and AVX-512 (convolution_<set>.cpp): integer mode (convolution_simd.h)
// and real mode (convolution_real_simd.h).
extern const VariantTable<ConvolutionKernels> kConvolutionVariants;
#if PELLIX_X86
extern const ConvolutionVariantSet kConvolutionSse2, kConvolutionAvx2, kConvolutionAvx512;
#endif

template <class T>
KernelList<ConvolutionIntKernel<T>> convolutionIntKernels() {
    return kernelListOf<T>(kConvolutionVariants, [](const ConvolutionKernels<T>& k) { return k.integer; });
}
template <class T>
KernelList<ConvolutionRealKernel<T>> convolutionRealKernels() {
    return kernelListOf<T>(kConvolutionVariants, [](const ConvolutionKernels<T>& k) { return k.real; });
}

// A kernel word in integer mode: nearest integer, halves away from zero, bounded to the 32-bit
// range; NaN gives 0.
int32_t integerCoefficient(double value);

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class ConvolutionFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_convolution";
    static constexpr FrameSet frameSet = FrameSets::newFromFirst;
    static Signature signature();
    explicit ConvolutionFilter(const ParamValues& params);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    bool real = false;
    int32_t hTaps = 0, vTaps = 0;
    std::vector<int32_t> horizontalInt, verticalInt;
    std::vector<float> horizontalReal, verticalReal;
    KernelList<ConvolutionIntKernel<T>> integerKernels;
    KernelList<ConvolutionRealKernel<T>> realKernels;
};

}  // namespace Pellix
