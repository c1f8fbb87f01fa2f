#include "framework/copy_fill.h"

#include <cstring>

namespace Pellix {

void fillPlane_c(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    const uint8_t v = static_cast<uint8_t>(value);
    const uint32_t word = 0x01010101u * v;
    for (int32_t r = 0; r < height; ++r, dst += pitch) {
        int32_t c = 0;
        for (; c + 4 <= width; c += 4) std::memcpy(dst + c, &word, 4);
        for (; c < width; ++c) dst[c] = v;
    }
}

void copyPlane_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch) {
        int32_t c = 0;
        for (; c + 4 <= width; c += 4) std::memcpy(dst + c, src + c, 4);
        for (; c < width; ++c) dst[c] = src[c];
    }
}

void addFillKernels(KernelList& list) {
    list.add(&fillPlane_c, 0, 0);
#if PELLIX_X86
    // One MMX routine serves all three levels; only the required flags differ.
    list.add(&fillPlane_mmx, 1, CpuMMX, 7);
    list.add(&fillPlane_mmx, 2, CpuISSE, 7);
    list.add(&fillPlane_mmx, 3, Cpu3DNow, 7);
    addVectorKernels(list, &fillPlane_sse2, &fillPlane_avx2, &fillPlane_avx512);
#endif
}

void addCopyKernels(KernelList& list) {
    list.add(&copyPlane_c, 0, 0);
#if PELLIX_X86
    list.add(&copyPlane_mmx, 1, CpuMMX, 7);
    list.add(&copyPlane_isse, 2, CpuISSE, 7);
    list.add(&copyPlane_isse, 3, Cpu3DNow | CpuISSE, 7);
    addVectorKernels(list, &copyPlane_sse2, &copyPlane_avx2, &copyPlane_avx512);
#endif
}

}  // namespace Pellix
