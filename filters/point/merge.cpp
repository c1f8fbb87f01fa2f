/*
 * Blends two planes through a mask, in place over the first, and collects the kernels for it in
 * one variant table. The filter builds its kernel list from that table; for each plane
 * processPlane selects one by the query and hands it the output, second clip, mask and bit depth.
 * The plain kernel states the arithmetic in full.
 */
#include "filters/point/merge.h"

namespace Pellix {

// The largest sum, max * 2^bits + 2^(bits-1), needs bits * 2 bits: 32 at 16 bits.
template <class T>
void merge_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* mask, int32_t maskPitch,
             int32_t width, int32_t height, int32_t bits) {
    // Weights add up to unit, a power of two, so the division is a shift; half makes it round to
    // nearest.
    const uint32_t unit = 1u << bits, half = unit >> 1;
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            // Being uint32_t, m makes the products unsigned; two 16-bit samples multiplied as int
            // could overflow. It must not exceed max, or unit - m could wrap.
            const uint32_t m = mask[c];
            // At 8 bits, 200 and 100 with m = 64 give (12800 + 19200 + 128) >> 8 = 125. The second
            // clip keeps a weight of at least 1: 255 and 0 with m = 255 give 254.
            dst[c] = static_cast<T>((dst[c] * m + src[c] * (unit - m) + half) >> bits);
        }
        dst = advance(dst, dstPitch);
        src = advance(src, srcPitch);
        mask = advance(mask, maskPitch);
    }
}
template void merge_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t,
                               int32_t);
template void merge_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t,
                                int32_t, int32_t);

namespace {
const MergeVariantSet kMergePlain = {0, 0, 0, {&merge_c<uint8_t>}, {&merge_c<uint16_t>}};
#if PELLIX_X86
// The 3 admits widths that are a multiple of 4: a width of 12 suits this kernel but not the
// 8-sample ones below, whose 7 asks for a multiple of 8.
const MergeVariantSet kMergeMmx4 = {CpuMMX, 1, 3, {&merge4_mmx}, {}};
const MergeVariantSet kMergeMmx = {CpuMMX, 2, 7, {&merge_mmx}, {}};
const MergeVariantSet kMergeIsse = {CpuISSE, 3, 7, {&merge_isse}, {}};
const MergeVariantSet kMerge3dnow = {Cpu3DNow | CpuISSE, 4, 7, {&merge_3dnow}, {}};
#endif
const MergeVariantSet* const kSets[] = {&kMergePlain,
#if PELLIX_X86
                                        &kMergeMmx4,  &kMergeMmx,   &kMergeIsse, &kMerge3dnow,
                                        &kMergeSse2,  &kMergeSsse3, &kMergeAvx2, &kMergeAvx512
#endif
};
}  // namespace

const VariantTable<MergeKernels> kMergeVariants = variantTable(kSets);

template <class T>
Signature MergeFilter<T>::signature() {
    Signature s{clipParam(), clipParam(), clipParam()};
    appendCommonParams(s, PlaneMode::CopyFirst);
    return s;
}

template <class T>
MergeFilter<T>::MergeFilter(const ParamValues& params) : PerPlaneFilter(params) {}

template <class T>
void MergeFilter<T>::processPlane(int, const KernelQuery& q, const Plane& dst, const Plane& src1, const Plane& src2,
                                  const Plane&, int32_t width, int32_t height) {
    // src1 is the second clip and src2 the mask. Both have the same type, so swapping them would
    // compile and blend wrongly.
    kernels.select(q)(dst.samples<T>(), dst.pitch, src1.samples<const T>(), src1.pitch, src2.samples<const T>(),
                      src2.pitch, width, height, bits);
}

template class MergeFilter<uint8_t>;
template class MergeFilter<uint16_t>;

}  // namespace Pellix
