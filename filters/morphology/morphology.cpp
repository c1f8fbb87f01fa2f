#include "filters/morphology/morphology.h"

namespace Pellix {

#if PELLIX_X86
extern const MorphologyVariants kMorphologySse2, kMorphologySsse3, kMorphologyAvx2, kMorphologyAvx512;
const MorphologyVariantSet kMorphologyVariantSets[] = {{&kMorphologySse2, CpuSSE2},
                                                       {&kMorphologySsse3, CpuSSSE3},
                                                       {&kMorphologyAvx2, CpuAVX2},
                                                       {&kMorphologyAvx512, CpuAVX512}};
const size_t kMorphologyVariantSetCount = sizeof kMorphologyVariantSets / sizeof kMorphologyVariantSets[0];
#else
const MorphologyVariantSet kMorphologyVariantSets[1] = {};
const size_t kMorphologyVariantSetCount = 0;
#endif

MorphologyFilter::MorphologyFilter(const ParamValues& params)
    : PerPlaneFilter(params), thresholdY(params.get("thY").intValue), thresholdC(params.get("thC").intValue) {}

void MorphologyFilter::processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane&,
                                    const Plane&, int32_t width, int32_t height) {
    kernelAs<MorphologyKernel>(kernel)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, plane == 0 ? thresholdY : thresholdC,
                                       coordinates.offsets.data(), coordinates.count, width, height);
}

}  // namespace Pellix
