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

#if PELLIX_X86
namespace {
// The shuffle forms need pshufb (SSSE3), the SSE4.1 one pblendvb as well.
template <class F>
void addLookupKernels(KernelList& list, F plain, F ssse3, F sse41, F avx2, F avx512, F avx512vbmi) {
    list.add(plain, 0, 0);
    list.add(ssse3, cpuLevel(CpuSSSE3), CpuSSSE3);
    list.add(sse41, cpuLevel(CpuSSE41), CpuSSSE3 | CpuSSE41);
    list.add(avx2, cpuLevel(CpuAVX2), CpuAVX2);
    list.add(avx512, cpuLevel(CpuAVX512), CpuAVX512);
    list.add(avx512vbmi, cpuLevel(CpuAVX512VBMI), CpuAVX512 | CpuAVX512VBMI);
}
}  // namespace
#endif

void addLutKernels(KernelList& list) {
#if PELLIX_X86
    addLookupKernels(list, &lutPlane, &lut_ssse3, &lut_sse41, &lut_avx2, &lut_avx512, &lut_avx512vbmi);
#else
    list.add(&lutPlane, 0, 0);
#endif
}

void addLutFromSourceKernels(KernelList& list) {
#if PELLIX_X86
    addLookupKernels(list, &lutFromSource_c, &lutFromSource_ssse3, &lutFromSource_sse41, &lutFromSource_avx2,
                     &lutFromSource_avx512, &lutFromSource_avx512vbmi);
#else
    list.add(&lutFromSource_c, 0, 0);
#endif
}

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
