#include "filters/morphology/morphology.h"

#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"

namespace Pellix {

namespace {
const MorphologyVariantSet kMorphologyPlain = {
    0, 0, 0,
    {{{&extreme_c<Shrink, SquareWindow>, &extreme_c<Shrink, HorizontalWindow>, &extreme_c<Shrink, VerticalWindow>,
       &extreme_c<Shrink, BothWindow>, &extreme_coordinates_c<Shrink>},
      {&extreme_c<Grow, SquareWindow>, &extreme_c<Grow, HorizontalWindow>, &extreme_c<Grow, VerticalWindow>,
       &extreme_c<Grow, BothWindow>, &extreme_coordinates_c<Grow>}},
     {&mean_c<Shrink>, &mean_c<Grow>}},
    {}};
const MorphologyVariantSet* const kSets[] = {&kMorphologyPlain,
#if PELLIX_X86
                                             &kMorphologyIsse,  &kMorphologySse2, &kMorphologySsse3,
                                             &kMorphologyAvx2,  &kMorphologyAvx512
#endif
};
}  // namespace

const VariantTable<MorphologyKernels> kMorphologyVariants = variantTable(kSets);

MorphologyFilter::MorphologyFilter(const ParamValues& params)
    : PerPlaneFilter(params), thresholdY(params.get("thY").intValue), thresholdC(params.get("thC").intValue) {}

void MorphologyFilter::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane& src1,
                                    const Plane&, const Plane&, int32_t width, int32_t height) {
    kernels.select(q)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, plane == 0 ? thresholdY : thresholdC,
                      coordinates.offsets.data(), coordinates.count, width, height);
}

}  // namespace Pellix
