// px_lut: every processed sample s becomes table[s], the table of its plane computed from a
// polish expression in x when the filter is created.
#pragma once

#include <cstdint>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

using LutKernel = void (*)(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
// dst[i] = table[src[i]]: px_lutxy's tables that depend on the second clip's sample alone.
using LutFromSourceKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                                     int32_t width, int32_t height, const uint8_t* table);

void lutPlane(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
void lutFromSource_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                     int32_t height, const uint8_t* table);
#if PELLIX_X86
// Any width: sixteen 16-entry shuffles with SSSE3 and up, 128-entry permutes with AVX-512 VBMI.
void lut_ssse3(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
void lut_sse41(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
void lut_avx2(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
void lut_avx512(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
void lut_avx512vbmi(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table);
void lutFromSource_ssse3(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                         int32_t height, const uint8_t* table);
void lutFromSource_sse41(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                         int32_t height, const uint8_t* table);
void lutFromSource_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                        int32_t height, const uint8_t* table);
void lutFromSource_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                          int32_t height, const uint8_t* table);
void lutFromSource_avx512vbmi(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                              int32_t height, const uint8_t* table);
#endif
void addLutKernels(KernelList& list);
void addLutFromSourceKernels(KernelList& list);

class LutFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_lut";
    static constexpr FrameSet frameSet = FrameSets::inPlace;
    static Signature signature();
    explicit LutFilter(const ParamValues& params);

    const uint8_t* table(int plane) const { return tables[plane]; }

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    uint8_t tables[3][256] = {};  // Y, U, V
};

}  // namespace Pellix
