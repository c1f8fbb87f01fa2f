// px_lutxy: every processed sample x of the first clip, with the second clip's sample y at the
// same place, becomes table[x * 256 + y], the table of its plane computed from a polish
// expression in x and y when the filter is created.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

using LutxyKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                             int32_t height, const uint8_t* table);

void lutxyPlane(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height,
                const uint8_t* table);
#if PELLIX_X86
// Any width.
void lutxy_sse41(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height,
                 const uint8_t* table);
#endif
void addLutxyKernels(KernelList& list);

class LutxyFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_lutxy";
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithSecond;
    static Signature signature();
    explicit LutxyFilter(const ParamValues& params);

    static constexpr size_t kTableSize = 65536;
    const uint8_t* table(int plane) const { return tables.data() + plane * kTableSize; }

    // What a plane's table depends on. A table of one variable is looked up as a 256-entry table:
    // in place (the first clip's sample) or from the second clip's plane.
    enum class Reads { Both, FirstOnly, SecondOnly };
    Reads reads(int plane) const { return planeReads[plane]; }

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    std::vector<uint8_t> tables;  // Y, U, V, one after the other
    Reads planeReads[3] = {Reads::Both, Reads::Both, Reads::Both};
    uint8_t oneVariable[3][256] = {};  // the 256 entries of a table of one variable
    KernelList byFirst, bySecond;      // the px_lut kernels, and the lookups from the second plane
};

}  // namespace Pellix
