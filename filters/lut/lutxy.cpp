#include "filters/lut/lutxy.h"

#include "filters/lut/lut_tables.h"

namespace Pellix {

void lutxyPlane(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height,
                const uint8_t* table) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch)
        for (int32_t c = 0; c < width; ++c) dst[c] = table[dst[c] * 256 + src[c]];
}

void addLutxyKernels(KernelList& list) { list.add(&lutxyPlane, 0, 0); }

Signature LutxyFilter::signature() {
    Signature s{clipParam(), clipParam(), stringParam("expr", "x"), stringParam("yExpr", "x"),
                stringParam("uExpr", "x"), stringParam("vExpr", "x")};
    appendCommonParams(s);
    return s;
}

LutxyFilter::LutxyFilter(const ParamValues& params) : PerPlaneFilter(params), tables(3 * kTableSize) {
    if (!error.empty()) return;
    uint8_t* const planes[3] = {&tables[0], &tables[kTableSize], &tables[2 * kTableSize]};
    error = buildPlaneTables(name, params, true, planes);
    addLutxyKernels(kernels);
}

void LutxyFilter::processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane&,
                               const Plane&, int32_t width, int32_t height) {
    kernelAs<LutxyKernel>(kernel)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, width, height, table(plane));
}

}  // namespace Pellix
