/*
 * Gathers the plain and vector kernels into one table and runs the selected one on each plane. The
 * base constructor reads just the thresholds; a derived constructor then has to fill kernels from
 * the table before processPlane can select from it.
 */
#include "filters/morphology/morphology.h"

#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"

namespace Pellix {

namespace {
template <class T>
constexpr MorphologyKernels<T> plainKernels() {
    // Position is the lookup key: Shrink is row 0, Grow row 1, and columns follow the order of
    // Neighbourhood, so a vertical px_expand reads extreme[1][2].
    return {{{&extreme_c<T, Shrink, SquareWindow>, &extreme_c<T, Shrink, HorizontalWindow>,
              &extreme_c<T, Shrink, VerticalWindow>, &extreme_c<T, Shrink, BothWindow>,
              &extreme_coordinates_c<T, Shrink>},
             {&extreme_c<T, Grow, SquareWindow>, &extreme_c<T, Grow, HorizontalWindow>,
              &extreme_c<T, Grow, VerticalWindow>, &extreme_c<T, Grow, BothWindow>, &extreme_coordinates_c<T, Grow>}},
            {&mean_c<T, Shrink>, &mean_c<T, Grow>}};
}
const MorphologyVariantSet kMorphologyPlain = {0, 0, 0, plainKernels<uint8_t>(), plainKernels<uint16_t>()};
const MorphologyVariantSet* const kSets[] = {&kMorphologyPlain,
#if PELLIX_X86
                                             &kMorphologyIsse,  &kMorphologySse2, &kMorphologySsse3,
                                             &kMorphologyAvx2,  &kMorphologyAvx512
#endif
};
}  // namespace

const VariantTable<MorphologyKernels> kMorphologyVariants = variantTable(kSets);

template <class T>
MorphologyFilter<T>::MorphologyFilter(const ParamValues& params)
    : PerPlaneFilter(params), thresholdY(params.get("thY").intValue), thresholdC(params.get("thC").intValue) {}

template <class T>
void MorphologyFilter<T>::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane& src1,
                                       const Plane&, const Plane&, int32_t width, int32_t height) {
    // Thresholds arrive unclamped, so every kernel must accept negative ones.
    kernels.select(q)(dst.samples<T>(), dst.pitch, src1.samples<const T>(), src1.pitch,
                      plane == 0 ? thresholdY : thresholdC, coordinates.offsets.data(), coordinates.count, width,
                      height, bits);
}

// The member templates are defined in this source file, so derived filters elsewhere link against
// these instantiations.
template class MorphologyFilter<uint8_t>;
template class MorphologyFilter<uint16_t>;

}  // namespace Pellix
