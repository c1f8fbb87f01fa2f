// px_inflate and px_deflate: every sample moves to the mean of those of its eight neighbours that
// are brighter (inflate) or darker (deflate) than itself, by at most the plane's threshold.
// Neighbours outside the rectangle are taken from its nearest sample.
#pragma once

#include "filters/morphology/morphology.h"

namespace Pellix {

// Op is Grow (inflate) or Shrink (deflate); instantiated in inflate.cpp for both sample types.
template <class T, class Op>
void mean_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold, const int32_t* coordinates,
            int32_t count, int32_t width, int32_t height, int32_t bits);

template <class T>
KernelList<MorphologyKernel<T>> inflateKernels() {
    return meanKernels<T>(1);
}
template <class T>
KernelList<MorphologyKernel<T>> deflateKernels() {
    return meanKernels<T>(0);
}

Signature inflateDeflateSignature();

template <class T>
class InflateFilter : public MorphologyFilter<T> {
public:
    static constexpr const char* name = "px_inflate";
    static Signature signature() { return inflateDeflateSignature(); }
    explicit InflateFilter(const ParamValues& params);
};

template <class T>
class DeflateFilter : public MorphologyFilter<T> {
public:
    static constexpr const char* name = "px_deflate";
    static Signature signature() { return inflateDeflateSignature(); }
    explicit DeflateFilter(const ParamValues& params);
};

}  // namespace Pellix
