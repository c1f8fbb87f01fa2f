#include "filters/lut/lut.h"

#include "filters/lut/lut_tables.h"

namespace Pellix {

void lutPlane(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    for (int32_t r = 0; r < height; ++r, ptr += pitch)
        for (int32_t c = 0; c < width; ++c) ptr[c] = table[ptr[c]];
}

void addLutKernels(KernelList& list) { list.add(&lutPlane, 0, 0); }

Signature LutFilter::signature() {
    Signature s{clipParam(), stringParam("expr", "x"), stringParam("yExpr", "x"), stringParam("uExpr", "x"),
                stringParam("vExpr", "x")};
    appendCommonParams(s);
    return s;
}

LutFilter::LutFilter(const ParamValues& params) : PerPlaneFilter(params) {
    if (!error.empty()) return;
    uint8_t* const planes[3] = {tables[0], tables[1], tables[2]};
    error = buildPlaneTables(name, params, false, planes);
    addLutKernels(kernels);
}

void LutFilter::processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane&, const Plane&, const Plane&,
                             int32_t width, int32_t height) {
    kernelAs<LutKernel>(kernel)(dst.ptr, dst.pitch, width, height, tables[plane]);
}

}  // namespace Pellix
