#include "filters/point/binarize.h"

#include <algorithm>

namespace Pellix {

namespace {
template <bool Upper>
void binarizeRows(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, ptr += pitch)
        for (int32_t c = 0; c < width; ++c) ptr[c] = ((ptr[c] > threshold) != Upper) ? 255 : 0;
}
}  // namespace

void binarizeLower_c(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height) {
    binarizeRows<false>(ptr, pitch, threshold, width, height);
}
void binarizeUpper_c(uint8_t* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height) {
    binarizeRows<true>(ptr, pitch, threshold, width, height);
}

void addBinarizeKernels(KernelList& list, bool upper) {
    list.add(upper ? &binarizeUpper_c : &binarizeLower_c, 0, 0);
#if PELLIX_X86
    list.add(upper ? &binarizeUpper_mmx : &binarizeLower_mmx, 1, CpuMMX, 7);
    list.add(upper ? &binarizeUpper_isse : &binarizeLower_isse, 2, CpuISSE, 7);
    list.add(upper ? &binarizeUpper_3dnow : &binarizeLower_3dnow, 3, Cpu3DNow, 7);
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
