/*
 * Replaces samples in place through a lookup prepared at construction: the constructor has a route
 * chosen for each plane, with its table or compiled code, and processPlane follows that route. The
 * plain loops also serve the vector kernels, which fall back on them when their row driver turns a
 * rectangle down.
 */
#include "filters/lut/lut.h"

#include <algorithm>

namespace Pellix {

// At 9 to 15 bits a word may hold more than a sample; it is looked up as the largest.
template <class T>
void lut_c(T* ptr, int32_t pitch, int32_t width, int32_t height, const T* table, int32_t bits) {
    // At 10 bits a word of 1500 reads entry 1023; unclamped it would index past the table's 1025
    // entries.
    const T max = static_cast<T>(sampleMax(bits));
    for (int32_t r = 0; r < height; ++r, ptr = advance(ptr, pitch))
        for (int32_t c = 0; c < width; ++c) ptr[c] = table[std::min(ptr[c], max)];
}

template <class T>
void lutFromSource_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height,
                     const T* table, int32_t bits) {
    const T max = static_cast<T>(sampleMax(bits));
    for (int32_t r = 0; r < height; ++r, dst = advance(dst, dstPitch), src = advance(src, srcPitch))
        for (int32_t c = 0; c < width; ++c) dst[c] = table[std::min(src[c], max)];
}

// The header only declares these templates, so the vector files' fallbacks link to these
// instantiations.
template void lut_c<uint8_t>(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t);
template void lut_c<uint16_t>(uint16_t*, int32_t, int32_t, int32_t, const uint16_t*, int32_t);
template void lutFromSource_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, const uint8_t*,
                                       int32_t);
template void lutFromSource_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t,
                                        const uint16_t*, int32_t);

namespace {
const LutVariantSet kLutPlain = {
    0, 0, 0, {&lut_c<uint8_t>, &lutFromSource_c<uint8_t>}, {&lut_c<uint16_t>, &lutFromSource_c<uint16_t>}};
const LutVariantSet* const kSets[] = {&kLutPlain,
#if PELLIX_X86
                                      &kLutSsse3, &kLutSse41, &kLutAvx2, &kLutAvx512, &kLutAvx512vbmi
#endif
};
}  // namespace

const VariantTable<LutKernels> kLutVariants = variantTable(kSets);

template <class T>
Signature LutFilter<T>::signature() {
    // A plane's own "x" default does not hide expr: its parameter counts only when given.
    Signature s{clipParam(), stringParam("expr", "x"), stringParam("yExpr", "x"), stringParam("uExpr", "x"),
                stringParam("vExpr", "x")};
    appendCommonParams(s);
    return s;
}

template <class T>
LutFilter<T>::LutFilter(const ParamValues& params) : PerPlaneFilter(params) {
    // An error from the base is kept, and nothing is compiled.
    if (!error.empty()) return;
    // `code` must live as long as `lookups`, whose kernel lists point into it; the cache may drop
    // its own reference.
    error = buildPlaneLookups(name, params, false, cpuFlags, lookups, code);
}

template <class T>
void LutFilter<T>::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane&, const Plane&,
                                const Plane&, int32_t width, int32_t height) {
    const PlaneLookup& l = lookups[plane];
    // With one variable, a route other than Compiled is Table, so the table exists here.
    if (l.route == PlaneLookup::Route::Compiled) runCompiledLookup(l, q, dst, nullptr, width, height);
    else kernels.select(q)(dst.samples<T>(), dst.pitch, width, height, l.entries<T>(), bits);
}

template class LutFilter<uint8_t>;
template class LutFilter<uint16_t>;

}  // namespace Pellix
