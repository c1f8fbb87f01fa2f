/*
 * Runs a separable convolution whose arithmetic, integer or real, is chosen once from the way the
 * kernel texts are written. The constructor parses both texts, converts them to one coefficient
 * type and fetches the kernel list of that mode; processPlane then picks a kernel from that list
 * for each call and hands it the stored coefficients. The plain kernels are instances of one
 * shared convolve routine, and they head the table that the vector sets join on x86.
 */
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
    // Tested before the cast, since converting a double outside the float range is undefined in
    // C++. NaN fails both comparisons and passes through the cast as NaN.
    if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

}  // namespace

template <class T>
void convolutionInt_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const int32_t* horizontal,
                      const int32_t* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height,
                      int32_t bits) {
    // The mode depends on T because bytes and 16-bit samples sum in different widths; real mode
    // needs no such split. With the default kernels the divisor is 3 * 3 = 9, so a sum of 86 gives
    // (86 + 4) / 9 = 10.
    convolve<IntegerMode<T>>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height, bits);
}

template <class T>
void convolutionReal_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const float* horizontal,
                       const float* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height,
                       int32_t bits) {
    convolve<RealMode>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height, bits);
}

// The header only declares these templates, so code elsewhere can link only to the sample types
// instantiated here.
template void convolutionInt_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, const int32_t*, const int32_t*,
                                        int32_t, int32_t, int32_t, int32_t, int32_t);
template void convolutionInt_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, const int32_t*,
                                         const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void convolutionReal_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, const float*, const float*,
                                         int32_t, int32_t, int32_t, int32_t, int32_t);
template void convolutionReal_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, const float*, const float*,
                                          int32_t, int32_t, int32_t, int32_t, int32_t);

namespace {
// The byte kernels come before the 16-bit ones, and within each pair integer precedes real, as in
// ConvolutionKernels.
const ConvolutionVariantSet kConvolutionPlain = {0,
                                                 0,
                                                 0,
                                                 {&convolutionInt_c<uint8_t>, &convolutionReal_c<uint8_t>},
                                                 {&convolutionInt_c<uint16_t>, &convolutionReal_c<uint16_t>}};
const ConvolutionVariantSet* const kSets[] = {&kConvolutionPlain,
#if PELLIX_X86
                                              &kConvolutionSse2, &kConvolutionAvx2, &kConvolutionAvx512
#endif
};
}  // namespace

const VariantTable<ConvolutionKernels> kConvolutionVariants = variantTable(kSets);

int32_t integerCoefficient(double value) {
    if (std::isnan(value)) return 0;
    // Both limits are exact in a double, and the tests precede the cast because an out-of-range
    // conversion is undefined. What passes still fits after rounding: 2147483646.5 becomes
    // 2147483647.
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::round(value));
}

template <class T>
Signature ConvolutionFilter<T>::signature() {
    // The constructor looks the texts up by these same names, so the two places must change
    // together.
    Signature s{clipParam(), stringParam("horizontal", "1 1 1"), stringParam("vertical", "1 1 1")};
    appendCommonParams(s);
    return s;
}

template <class T>
ConvolutionFilter<T>::ConvolutionFilter(const ParamValues& params) : PerPlaneFilter(params) {
    const std::string hText = params.get("horizontal").text;
    const std::string vText = params.get("vertical").text;
    const std::vector<double> h = readNumberList(hText, " ");
    const std::vector<double> v = readNumberList(vText, " ");
    if (h.empty() || v.empty()) {
        // Returning here leaves the tap counts at 0 and both kernel lists unfilled, so a filter
        // with error set must not process planes.
        error = std::string("px_convolution : ") + (h.empty() ? "horizontal" : "vertical") +
                " must hold at least one number";
        return;
    }
    hTaps = static_cast<int32_t>(h.size());
    vTaps = static_cast<int32_t>(v.size());
    // A point in either text puts both kernels in real mode. The text decides, not the values:
    // "1.0" selects real mode, while a fraction written with an exponent and no point is rounded
    // to an integer.
    real = hText.find('.') != std::string::npos || vText.find('.') != std::string::npos;
    if (real) {
        for (double x : h) horizontalReal.push_back(toFloat(x));
        for (double x : v) verticalReal.push_back(toFloat(x));
    } else {
        for (double x : h) horizontalInt.push_back(integerCoefficient(x));
        for (double x : v) verticalInt.push_back(integerCoefficient(x));
    }
    // Only the list of the chosen mode is filled, so processPlane has to branch on the same flag.
    if (real) realKernels = convolutionRealKernels<T>();
    else integerKernels = convolutionIntKernels<T>();
}

template <class T>
void ConvolutionFilter<T>::processPlane(int, const KernelQuery& q, const Plane& dst, const Plane& src, const Plane&,
                                        const Plane&, int32_t width, int32_t height) {
    // The tap counts must match the vectors behind these pointers, as the kernels receive no other
    // length. The plane index is ignored, so every processed plane gets the same coefficients.
    if (real)
        realKernels.select(q)(dst.samples<T>(), dst.pitch, src.samples<const T>(), src.pitch, horizontalReal.data(),
                              verticalReal.data(), hTaps, vTaps, width, height, bits);
    else
        integerKernels.select(q)(dst.samples<T>(), dst.pitch, src.samples<const T>(), src.pitch,
                                 horizontalInt.data(), verticalInt.data(), hTaps, vTaps, width, height, bits);
}

template class ConvolutionFilter<uint8_t>;
template class ConvolutionFilter<uint16_t>;

}  // namespace Pellix
