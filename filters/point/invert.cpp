/*
 * Inverts a plane in place and gathers the plain, MMX and vector kernels for that into one variant
 * table. The filter draws its kernel list from the table, and for each plane processPlane selects
 * a kernel by the query and runs it on the output plane alone, which already holds the input
 * samples.
 */
#include "filters/point/invert.h"

namespace Pellix {

// max - x is x with its low `bits` bits flipped.
template <class T>
void invert_c(T* ptr, int32_t pitch, int32_t width, int32_t height, int32_t bits) {
    // At 10 bits max is 1023, so 1000 becomes 23. Bits above the depth are not flipped, so a
    // sample must not exceed max for the result to be max - x.
    const T max = static_cast<T>((1u << bits) - 1);
    for (int32_t r = 0; r < height; ++r, ptr = advance(ptr, pitch))
        for (int32_t c = 0; c < width; ++c) ptr[c] = static_cast<T>(ptr[c] ^ max);
}
template void invert_c<uint8_t>(uint8_t*, int32_t, int32_t, int32_t, int32_t);
template void invert_c<uint16_t>(uint16_t*, int32_t, int32_t, int32_t, int32_t);

namespace {
const InvertVariantSet kInvertPlain = {0, 0, 0, {&invert_c<uint8_t>}, {&invert_c<uint16_t>}};
#if PELLIX_X86
// The 7 stands for widths that are a multiple of 8, and the empty last braces leave the 16-bit
// kernel null: the MMX forms take bytes only.
const InvertVariantSet kInvertMmx = {CpuMMX, 1, 7, {&invert_mmx}, {}};
const InvertVariantSet kInvertIsse = {CpuISSE, 2, 7, {&invert_isse}, {}};
const InvertVariantSet kInvert3dnow = {Cpu3DNow, 3, 7, {&invert_3dnow}, {}};
#endif
const InvertVariantSet* const kSets[] = {&kInvertPlain,
#if PELLIX_X86
                                         &kInvertMmx,   &kInvertIsse, &kInvert3dnow,
                                         &kInvertSse2,  &kInvertAvx2, &kInvertAvx512
#endif
};
}  // namespace

const VariantTable<InvertKernels> kInvertVariants = variantTable(kSets);

template <class T>
Signature InvertFilter<T>::signature() {
    Signature s{clipParam()};
    appendCommonParams(s);
    return s;
}

template <class T>
InvertFilter<T>::InvertFilter(const ParamValues& params) : PerPlaneFilter(params) {}

template <class T>
void InvertFilter<T>::processPlane(int, const KernelQuery& q, const Plane& dst, const Plane&, const Plane&,
                                   const Plane&, int32_t width, int32_t height) {
    kernels.select(q)(dst.samples<T>(), dst.pitch, width, height, bits);
}

template class InvertFilter<uint8_t>;
template class InvertFilter<uint16_t>;

}  // namespace Pellix
