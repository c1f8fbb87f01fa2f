// px_lutxy: every processed sample x of the first clip, with the second clip's sample y at the
// same place, becomes table[x * 256 + y], the table of its plane computed from a polish
// expression in x and y when the filter is created.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/lut/lut.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

template <class T>
using LutxyKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height,
                             const T* table);

void lutxyPlane(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height,
                const uint8_t* table);

template <class T>
struct LutxyKernels {
    LutxyKernel<T> lutxy;
};
using LutxyVariantSet = VariantSet<LutxyKernels>;
// Plain, then SSE4.1 for any width (lutxy_sse41.cpp).
extern const VariantTable<LutxyKernels> kLutxyVariants;
#if PELLIX_X86
extern const LutxyVariantSet kLutxySse41;
#endif

template <class T>
KernelList<LutxyKernel<T>> lutxyKernels() {
    return kernelListOf<T>(kLutxyVariants, [](const LutxyKernels<T>& k) { return k.lutxy; });
}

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
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    std::vector<uint8_t> tables;  // Y, U, V, one after the other
    Reads planeReads[3] = {Reads::Both, Reads::Both, Reads::Both};
    uint8_t oneVariable[3][256] = {};  // the 256 entries of a table of one variable
    KernelList<LutxyKernel<uint8_t>> kernels;
    KernelList<LutKernel<uint8_t>> byFirst;              // the px_lut kernels
    KernelList<LutFromSourceKernel<uint8_t>> bySecond;   // the lookups from the second plane
};

}  // namespace Pellix
