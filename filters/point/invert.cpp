#include "filters/point/invert.h"

namespace Pellix {

void invert_c(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, ptr += pitch)
        for (int32_t c = 0; c < width; ++c) ptr[c] = static_cast<uint8_t>(~ptr[c]);
}

void addInvertKernels(KernelList& list) {
    list.add(&invert_c, 0, 0);
#if PELLIX_X86
    list.add(&invert_mmx, 1, CpuMMX, 7);
    list.add(&invert_isse, 2, CpuISSE, 7);
    list.add(&invert_3dnow, 3, Cpu3DNow, 7);
    addVectorKernels(list, &invert_sse2, &invert_avx2, &invert_avx512);
#endif
}

Signature InvertFilter::signature() {
    Signature s{clipParam()};
    appendCommonParams(s);
    return s;
}

InvertFilter::InvertFilter(const ParamValues& params) : PerPlaneFilter(params) { addInvertKernels(kernels); }

void InvertFilter::processPlane(int, AnyKernel kernel, const Plane& dst, const Plane&, const Plane&, const Plane&,
                                int32_t width, int32_t height) {
    kernelAs<InvertKernel>(kernel)(dst.ptr, dst.pitch, width, height);
}

}  // namespace Pellix
