#include "filters/neighbourhood/convolution.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "expression/number_list.h"
#include "filters/neighbourhood/convolution_rows.h"

namespace Pellix {

namespace {

// IEEE conversion: beyond the float range a value becomes an infinity.
float toFloat(double v) {
    if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

}  // namespace

void convolutionInt_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const int32_t* horizontal,
                      const int32_t* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height) {
    convolve<IntegerMode>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

void convolutionReal_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const float* horizontal,
                       const float* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height) {
    convolve<RealMode>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

void addConvolutionKernels(KernelList& list, bool real) {
    if (real) {
        list.add(&convolutionReal_c, 0, 0);
#if PELLIX_X86
        addVectorKernels(list, &convolutionReal_sse2, &convolutionReal_avx2, &convolutionReal_avx512);
#endif
        return;
    }
    list.add(&convolutionInt_c, 0, 0);
#if PELLIX_X86
    addVectorKernels(list, &convolutionInt_sse2, &convolutionInt_avx2, &convolutionInt_avx512);
#endif
}

uint8_t* convolutionScratch(size_t bytes) {
    thread_local std::vector<uint8_t> storage;
    if (storage.size() < bytes + 64) storage.resize(bytes + 64);
    const uintptr_t at = reinterpret_cast<uintptr_t>(storage.data());
    return storage.data() + ((64 - at % 64) % 64);
}

int32_t integerCoefficient(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::round(value));
}

Signature ConvolutionFilter::signature() {
    Signature s{clipParam(), stringParam("horizontal", "1 1 1"), stringParam("vertical", "1 1 1")};
    appendCommonParams(s);
    return s;
}

ConvolutionFilter::ConvolutionFilter(const ParamValues& params) : PerPlaneFilter(params) {
    const std::string hText = params.get("horizontal").text;
    const std::string vText = params.get("vertical").text;
    const std::vector<double> h = readNumberList(hText, " ");
    const std::vector<double> v = readNumberList(vText, " ");
    if (h.empty() || v.empty()) {
        error = std::string("px_convolution : ") + (h.empty() ? "horizontal" : "vertical") +
                " must hold at least one number";
        return;
    }
    hTaps = static_cast<int32_t>(h.size());
    vTaps = static_cast<int32_t>(v.size());
    real = hText.find('.') != std::string::npos || vText.find('.') != std::string::npos;
    if (real) {
        for (double x : h) horizontalReal.push_back(toFloat(x));
        for (double x : v) verticalReal.push_back(toFloat(x));
    } else {
        for (double x : h) horizontalInt.push_back(integerCoefficient(x));
        for (double x : v) verticalInt.push_back(integerCoefficient(x));
    }
    addConvolutionKernels(kernels, real);
}

void ConvolutionFilter::processPlane(int, AnyKernel kernel, const Plane& dst, const Plane& src, const Plane&,
                                     const Plane&, int32_t width, int32_t height) {
    if (real)
        kernelAs<ConvolutionRealKernel>(kernel)(dst.ptr, dst.pitch, src.ptr, src.pitch, horizontalReal.data(),
                                                verticalReal.data(), hTaps, vTaps, width, height);
    else
        kernelAs<ConvolutionIntKernel>(kernel)(dst.ptr, dst.pitch, src.ptr, src.pitch, horizontalInt.data(),
                                               verticalInt.data(), hTaps, vTaps, width, height);
}

}  // namespace Pellix
