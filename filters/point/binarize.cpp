/*
 * Turns each sample of a plane, in place, into 0 or the largest sample by comparing it with a
 * threshold. The plain loop here and the processor-specific kernels are gathered into one variant
 * table. The filter's constructor fixes the threshold and takes the kernels of one family from
 * that table; each plane call then selects a kernel for its query and runs it.
 */
#include "filters/point/binarize.h"

#include <algorithm>

namespace Pellix {

// Comparing with Upper inverts the test for the upper family: at threshold 128, a sample of 128
// gives 0 in the lower family and max in the upper one.
template <class T, bool Upper>
void binarize_c(T* ptr, int32_t pitch, int32_t threshold, int32_t width, int32_t height, int32_t bits) {
    const T max = static_cast<T>(sampleMax(bits));
    for (int32_t r = 0; r < height; ++r, ptr = advance(ptr, pitch))
        for (int32_t c = 0; c < width; ++c) ptr[c] = ((ptr[c] > threshold) != Upper) ? max : 0;
}
// The template's body is visible only in this file, so other files can link only to the forms
// instantiated here.
template void binarize_c<uint8_t, false>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_c<uint8_t, true>(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_c<uint16_t, false>(uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
template void binarize_c<uint16_t, true>(uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t);

namespace {
const BinarizeVariantSet kBinarizePlain = {0, 0, 0, {{&binarize_c<uint8_t, false>, &binarize_c<uint8_t, true>}},
                                           {{&binarize_c<uint16_t, false>, &binarize_c<uint16_t, true>}}};
#if PELLIX_X86
// The empty last braces leave these three sets without 16-bit kernels.
const BinarizeVariantSet kBinarizeMmx = {CpuMMX, 1, 7, {{&binarize_mmx<false>, &binarize_mmx<true>}}, {}};
const BinarizeVariantSet kBinarizeIsse = {CpuISSE, 2, 7, {{&binarize_isse<false>, &binarize_isse<true>}}, {}};
const BinarizeVariantSet kBinarize3dnow = {Cpu3DNow, 3, 7, {{&binarize_3dnow<false>, &binarize_3dnow<true>}}, {}};
#endif
const BinarizeVariantSet* const kSets[] = {&kBinarizePlain,
#if PELLIX_X86
                                           &kBinarizeMmx,   &kBinarizeIsse, &kBinarize3dnow,
                                           &kBinarizeSse2,  &kBinarizeAvx2, &kBinarizeAvx512
#endif
};
}  // namespace

const VariantTable<BinarizeKernels> kBinarizeVariants = variantTable(kSets);

template <class T>
Signature BinarizeFilter<T>::signature() {
    // The constructor looks parameters up by these names, so both places must change together.
    Signature s{clipParam(), sampleParam("threshold", 128), boolParam("upper", false)};
    appendCommonParams(s);
    return s;
}

// The threshold is read in the clip's range and clamped to it.
template <class T>
BinarizeFilter<T>::BinarizeFilter(const ParamValues& params)
    : PerPlaneFilter(params), threshold(std::clamp(params.get("threshold").intValue, 0, sampleMax(params.bits))),
      kernels(binarizeKernels<T>(params.get("upper").boolValue)) {}

template <class T>
void BinarizeFilter<T>::processPlane(int, const KernelQuery& q, const Plane& dst, const Plane&, const Plane&,
                                     const Plane&, int32_t width, int32_t height) {
    // The family was settled at construction, so only the processor variant is chosen here.
    kernels.select(q)(dst.samples<T>(), dst.pitch, threshold, width, height, bits);
}

template class BinarizeFilter<uint8_t>;
template class BinarizeFilter<uint16_t>;

}  // namespace Pellix
