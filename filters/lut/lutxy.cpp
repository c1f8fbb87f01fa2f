/*
 * Replaces each sample of the first clip, in place, by a value that depends on it and on the
 * second clip's sample at the same position. The constructor has buildPlaneLookups choose a route
 * for each plane and prepare its table or compiled code; processPlane only follows that choice.
 * The plain kernel here also serves the vector kernels, which call it when pointRows returns
 * false.
 */
#include "filters/lut/lutxy.h"

#include <algorithm>

namespace Pellix {

template <class T>
void lutxy_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height, const T* table,
             int32_t bits) {
    // Holding both samples at the largest keeps the index inside the table: at 10 bits, x = 1500
    // and y = 3 read entry (1023 << 10) | 3 = 1047555. The size_t cast matters at 16 bits, where
    // 65535 << 16 does not fit an int.
    const T max = static_cast<T>(sampleMax(bits));
    for (int32_t r = 0; r < height; ++r, dst = advance(dst, dstPitch), src = advance(src, srcPitch))
        for (int32_t c = 0; c < width; ++c)
            dst[c] = table[(size_t(std::min(dst[c], max)) << bits) | std::min(src[c], max)];
}
template void lutxy_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t);
template void lutxy_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t, const uint16_t*,
                                int32_t);

namespace {
const LutxyVariantSet kLutxyPlain = {0, 0, 0, {&lutxy_c<uint8_t>}, {&lutxy_c<uint16_t>}};
const LutxyVariantSet* const kSets[] = {&kLutxyPlain,
#if PELLIX_X86
                                        &kLutxySse41, &kLutxyAvx2, &kLutxyAvx512
#endif
};
}  // namespace

const VariantTable<LutxyKernels> kLutxyVariants = variantTable(kSets);

template <class T>
Signature LutxyFilter<T>::signature() {
    Signature s{clipParam(), clipParam(), stringParam("expr", "x"), stringParam("yExpr", "x"),
                stringParam("uExpr", "x"), stringParam("vExpr", "x")};
    appendCommonParams(s);
    return s;
}

template <class T>
LutxyFilter<T>::LutxyFilter(const ParamValues& params) : PerPlaneFilter(params) {
    // An error already set by the base class is kept, and no table is evaluated for a filter that
    // cannot be used.
    if (!error.empty()) return;
    error = buildPlaneLookups(name, params, true, cpuFlags, lookups, code);
}

template <class T>
void LutxyFilter<T>::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane& src1, const Plane&,
                                  const Plane&, int32_t width, int32_t height) {
    using Route = PlaneLookup::Route;
    const PlaneLookup& l = lookups[plane];
    switch (l.route) {
        case Route::FirstOnly:
            // The expression ignores y here, so src1 is not passed.
            byFirst.select(q)(dst.samples<T>(), dst.pitch, width, height, l.entries<T>(), bits);
            break;
        case Route::SecondOnly:
            bySecond.select(q)(dst.samples<T>(), dst.pitch, src1.samples<const T>(), src1.pitch, width, height,
                               l.entries<T>(), bits);
            break;
        case Route::Table:
            kernels.select(q)(dst.samples<T>(), dst.pitch, src1.samples<const T>(), src1.pitch, width, height,
                              l.entries<T>(), bits);
            break;
        case Route::Compiled: runCompiledLookup(l, q, dst, &src1, width, height); break;
    }
}

template class LutxyFilter<uint8_t>;
template class LutxyFilter<uint16_t>;

}  // namespace Pellix
