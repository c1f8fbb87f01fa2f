#include "filters/morphology/morphology.h"

namespace Pellix {

MorphologyFilter::MorphologyFilter(const ParamValues& params)
    : PerPlaneFilter(params), thresholdY(params.get("thY").intValue), thresholdC(params.get("thC").intValue) {}

void MorphologyFilter::processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane&,
                                    const Plane&, int32_t width, int32_t height) {
    kernelAs<MorphologyKernel>(kernel)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, plane == 0 ? thresholdY : thresholdC,
                                       coordinates.offsets.data(), coordinates.count, width, height);
}

}  // namespace Pellix
