#include "filters/point/merge.h"

namespace Pellix {

void merge_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
             int32_t maskPitch, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch, mask += maskPitch)
        for (int32_t c = 0; c < width; ++c) {
            const uint32_t m = mask[c];
            dst[c] = static_cast<uint8_t>((dst[c] * m + src[c] * (256 - m) + 128) >> 8);
        }
}

void addMergeKernels(KernelList& list) {
    list.add(&merge_c, 0, 0);
#if PELLIX_X86
    list.add(&merge4_mmx, 1, CpuMMX, 3);
    list.add(&merge_mmx, 2, CpuMMX, 7);
    list.add(&merge_isse, 3, CpuISSE, 7);
    list.add(&merge_3dnow, 4, Cpu3DNow | CpuISSE, 7);
    addVectorKernels(list, &merge_sse2, &merge_avx2, &merge_avx512);
    list.add(&merge_ssse3, cpuLevel(CpuSSSE3), CpuSSSE3);
#endif
}

Signature MergeFilter::signature() {
    Signature s{clipParam(), clipParam(), clipParam()};
    appendCommonParams(s, PlaneMode::CopyFirst);
    return s;
}

MergeFilter::MergeFilter(const ParamValues& params) : PerPlaneFilter(params) { addMergeKernels(kernels); }

void MergeFilter::processPlane(int, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                               const Plane&, int32_t width, int32_t height) {
    kernelAs<MergeKernel>(kernel)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, src2.ptr, src2.pitch, width, height);
}

}  // namespace Pellix
