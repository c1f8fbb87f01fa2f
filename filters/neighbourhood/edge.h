// px_edge: an edge mask from a 3x3 detector (sobel, roberts, laplace or a custom kernel) whose
// magnitude goes through the two-threshold rule, at 8 bits and from 9 to 16.
#pragma once

#include "filters/neighbourhood/coefficients3x3.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// Writes width x height samples of dst and reads the same rectangle of src only: its border rows
// and columns stand in for the neighbours outside it. The built-in detectors ignore `coefficients`.
// Samples and thresholds are 0..2^bits - 1.
template <class T>
using EdgeKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch,
                            const Coefficients3x3* coefficients, int32_t t1, int32_t t2, int32_t width,
                            int32_t height, int32_t bits);

enum class EdgeDetector { Sobel, Roberts, Laplace, Custom };

// One kernel per detector and sample type; every form is instantiated for the four. The custom
// detector's sum is exact at every depth (64-bit for 16-bit samples).
template <class T, EdgeDetector D>
void edge_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const Coefficients3x3* k, int32_t t1,
            int32_t t2, int32_t width, int32_t height, int32_t bits);

// The kernels by detector (sobel, roberts, laplace, custom). The vector sets, built by
// edge_<set>.cpp from edge_simd.h, take every width; what they cannot do goes to the plain
// kernel. Their 8-bit custom kernel is exact only for the blocks customVectorIsExact accepts;
// their 16-bit kernels choose 16-bit or 32-bit lanes per call from the depth and the block, and
// leave to the plain kernel the custom blocks whose sums could leave 32 bits.
template <class T>
struct EdgeKernels {
    EdgeKernel<T> detector[4];
};
using EdgeVariantSet = VariantSet<EdgeKernels>;
// Plain, MMX (level 1, widths a multiple of 8, bytes only), then SSE2, AVX2 and AVX-512.
extern const VariantTable<EdgeKernels> kEdgeVariants;
#if PELLIX_X86
extern const EdgeVariantSet kEdgeMmx, kEdgeSse2, kEdgeAvx2, kEdgeAvx512;
#endif

// The vector custom kernels sum in 16-bit lanes: they equal the plain kernel for every input when
// no sum can leave -32767..32767, that is when the coefficients' magnitudes times 255 stay within
// 32767. They divide exactly by any n.
bool customVectorIsExact(const Coefficients3x3& coefficients);
// The MMX one, moreover, divides by shifting only: n must be a power of two up to 64.
bool customMmxIsExact(const Coefficients3x3& coefficients);

// The custom detector's normalisation when the text gives none: the smallest power of two up to
// 128 above the magnitude sum, or the sum itself from 128 on.
int16_t edgeDefaultNormalisation(int16_t magnitudeSum);

// The kernels of the detector: the plain one, and the others where they are exact for the block
// (the MMX set's custom kernel, on MMX registers, only for the blocks customMmxIsExact accepts).
// The 16-bit vector kernels decide per call, so they are all in the list.
template <class T>
KernelList<EdgeKernel<T>> edgeKernels(EdgeDetector detector, const Coefficients3x3& coefficients) {
    const bool custom = detector == EdgeDetector::Custom && sizeof(T) == 1;
    const bool vectorExact = !custom || customVectorIsExact(coefficients);
    const bool mmxExact = !custom || customMmxIsExact(coefficients);
    return kernelListOf<T>(
        kEdgeVariants, [detector](const EdgeKernels<T>& k) { return k.detector[static_cast<int>(detector)]; },
        [=](const EdgeVariantSet& set) {
            return set.level == 0 || (set.requiredFlags == CpuMMX ? mmxExact : vectorExact);
        });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class EdgeFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_edge";
    static constexpr FrameSet frameSet = FrameSets::newFromFirst;
    static Signature signature();
    explicit EdgeFilter(const ParamValues& params);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    KernelList<EdgeKernel<T>> kernels;
    int32_t thY1 = 10, thY2 = 10, thC1 = 10, thC2 = 10;
    Coefficients3x3 coefficients_;
};

}  // namespace Pellix
