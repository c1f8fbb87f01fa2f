#include "filters/point/binarize.h"

#include <algorithm>

namespace Pellix {

template <bool Upper>
void binarize_c(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, ptr += pitch)
        for (int32_t c = 0; c < width; ++c) ptr[c] = ((ptr[c] > threshold) != Upper) ? 255 : 0;
}
template void binarize_c<false>(uint8_t*, int32_t, int32_t, int32_t, int32_t);
template void binarize_c<true>(uint8_t*, int32_t, int32_t, int32_t, int32_t);

void addBinarizeKernels(KernelList& list, bool upper) {
    list.add(upper ? &binarize_c<true> : &binarize_c<false>, 0, 0);
#if PELLIX_X86
    list.add(upper ? &binarize_mmx<true> : &binarize_mmx<false>, 1, CpuMMX, 7);
    list.add(upper ? &binarize_isse<true> : &binarize_isse<false>, 2, CpuISSE, 7);
    list.add(upper ? &binarize_3dnow<true> : &binarize_3dnow<false>, 3, Cpu3DNow, 7);
    if (upper) addVectorKernels(list, &binarize_sse2<true>, &binarize_avx2<true>, &binarize_avx512<true>);
    else addVectorKernels(list, &binarize_sse2<false>, &binarize_avx2<false>, &binarize_avx512<false>);
#endif
}

Signature BinarizeFilter::signature() {
    Signature s{clipParam(), intParam("threshold", 128), boolParam("upper", false)};
    appendCommonParams(s);
    return s;
}

BinarizeFilter::BinarizeFilter(const ParamValues& params)
    : PerPlaneFilter(params), threshold(std::clamp(params.get("threshold").intValue, 0, 255)) {
    addBinarizeKernels(kernels, params.get("upper").boolValue);
}

void BinarizeFilter::processPlane(int, AnyKernel kernel, const Plane& dst, const Plane&, const Plane&, const Plane&,
                                  int32_t width, int32_t height) {
    kernelAs<BinarizeKernel>(kernel)(dst.ptr, dst.pitch, threshold, width, height);
}

}  // namespace Pellix
