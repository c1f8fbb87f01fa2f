#include "filters/lut/lutxy.h"

#include "filters/lut/lut_tables.h"

namespace Pellix {

void lutxyPlane(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height,
                const uint8_t* table) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch)
        for (int32_t c = 0; c < width; ++c) dst[c] = table[dst[c] * 256 + src[c]];
}

namespace {
const LutxyVariantSet kLutxyPlain = {0, 0, 0, {&lutxyPlane}, {}};
const LutxyVariantSet* const kSets[] = {&kLutxyPlain,
#if PELLIX_X86
                                        &kLutxySse41
#endif
};
}  // namespace

const VariantTable<LutxyKernels> kLutxyVariants = variantTable(kSets);

namespace {

// Entry x * 256 + y: the first clip's sample alone decides when every row is one value, the
// second's alone when every row equals the first.
LutxyFilter::Reads readsOf(const uint8_t* table) {
    bool first = true, second = true;
    for (int x = 0; x < 256 && (first || second); ++x)
        for (int y = 0; y < 256; ++y) {
            first = first && table[x * 256 + y] == table[x * 256];
            second = second && table[x * 256 + y] == table[y];
        }
    return first ? LutxyFilter::Reads::FirstOnly
                 : second ? LutxyFilter::Reads::SecondOnly : LutxyFilter::Reads::Both;
}

}  // namespace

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
    kernels = lutxyKernels<uint8_t>();
    byFirst = lutKernels<uint8_t>();
    bySecond = lutFromSourceKernels<uint8_t>();
    for (int p = 0; p < 3; ++p) {
        planeReads[p] = readsOf(table(p));
        for (int v = 0; v < 256; ++v)
            oneVariable[p][v] = planeReads[p] == Reads::FirstOnly ? table(p)[v * 256] : table(p)[v];
    }
}

void LutxyFilter::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane& src1, const Plane&,
                               const Plane&, int32_t width, int32_t height) {
    switch (planeReads[plane]) {
        case Reads::FirstOnly:
            byFirst.select(q)(dst.ptr, dst.pitch, width, height, oneVariable[plane]);
            break;
        case Reads::SecondOnly:
            bySecond.select(q)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, width, height, oneVariable[plane]);
            break;
        case Reads::Both:
            kernels.select(q)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, width, height, table(plane));
            break;
    }
}

}  // namespace Pellix
