// px_lutxy: every processed sample x of the first clip, with the second clip's sample y at the
// same place, becomes the value of its plane's polish expression in x and y: an entry of a table
// of both samples evaluated when the filter is created (at 8 to 10 bits), of one sample where the
// expression reads only one, or the expression's compiled code where that is faster (always above
// 10 bits, where a table of both samples would have 2^22 entries and more).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/lut/lut.h"
#include "filters/lut/lut_tables.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// dst = table[(x << bits) | y], x the destination's sample and y the source's, each held at the
// largest sample (a word above it reads as the largest). Tables of 16-bit samples have one entry
// beyond the last, for the vector lookups.
template <class T>
using LutxyKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height,
                             const T* table, int32_t bits);

template <class T>
void lutxy_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height, const T* table,
             int32_t bits);

template <class T>
struct LutxyKernels {
    LutxyKernel<T> lutxy;
};
using LutxyVariantSet = VariantSet<LutxyKernels>;
// Plain, then for bytes SSE4.1 (lutxy_sse41.cpp), for 16-bit samples AVX2 and AVX-512 gathers
// (lutxy_avx2.cpp, lutxy_avx512.cpp); any width.
extern const VariantTable<LutxyKernels> kLutxyVariants;
#if PELLIX_X86
extern const LutxyVariantSet kLutxySse41, kLutxyAvx2, kLutxyAvx512;
#endif

template <class T>
KernelList<LutxyKernel<T>> lutxyKernels() {
    return kernelListOf<T>(kLutxyVariants, [](const LutxyKernels<T>& k) { return k.lutxy; });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class LutxyFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_lutxy";
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithSecond;
    static Signature signature();
    explicit LutxyFilter(const ParamValues& params);

    const PlaneLookup& lookup(int plane) const { return lookups[plane]; }

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    PlaneLookup lookups[3];
    std::vector<std::shared_ptr<const CompiledExpr>> code;
    KernelList<LutxyKernel<T>> kernels = lutxyKernels<T>();
    KernelList<LutKernel<T>> byFirst = lutKernels<T>();                  // the px_lut kernels
    KernelList<LutFromSourceKernel<T>> bySecond = lutFromSourceKernels<T>();  // from the second plane
};

}  // namespace Pellix
