#include "filters/lut/lut.h"

#include "filters/lut/lut_tables.h"

namespace Pellix {

void lutPlane(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    for (int32_t r = 0; r < height; ++r, ptr += pitch)
        for (int32_t c = 0; c < width; ++c) ptr[c] = table[ptr[c]];
}

void lutFromSource_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                     int32_t height, const uint8_t* table) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch)
        for (int32_t c = 0; c < width; ++c) dst[c] = table[src[c]];
}

namespace {
const LutVariantSet kLutPlain = {0, 0, 0, {&lutPlane, &lutFromSource_c}, {}};
const LutVariantSet* const kSets[] = {&kLutPlain,
#if PELLIX_X86
                                      &kLutSsse3, &kLutSse41, &kLutAvx2, &kLutAvx512, &kLutAvx512vbmi
#endif
};
}  // namespace

const VariantTable<LutKernels> kLutVariants = variantTable(kSets);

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
    kernels = lutKernels<uint8_t>();
}

void LutFilter::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane&, const Plane&,
                             const Plane&, int32_t width, int32_t height) {
    kernels.select(q)(dst.ptr, dst.pitch, width, height, tables[plane]);
}

}  // namespace Pellix
