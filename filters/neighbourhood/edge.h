// px_edge: an edge mask from a 3x3 detector (sobel, roberts, laplace or a custom kernel) whose
// magnitude goes through the two-threshold rule.
#pragma once

#include "filters/neighbourhood/coefficients3x3.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"

namespace Pellix {

// Writes width x height samples of dst and reads the same rectangle of src only: its border rows
// and columns stand in for the neighbours outside it. The built-in detectors ignore `coefficients`.
using EdgeKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                            const Coefficients3x3* coefficients, int32_t t1, int32_t t2, int32_t width,
                            int32_t height);

enum class EdgeDetector { Sobel, Roberts, Laplace, Custom };

// One kernel per detector; both forms are instantiated for the four.
template <EdgeDetector D>
void edge_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const Coefficients3x3* k,
            int32_t t1, int32_t t2, int32_t width, int32_t height);
#if PELLIX_X86
// Widths are multiples of 8; areas narrower than 16 or lower than 2 go to the plain kernel. The
// custom form is exact only for the blocks customMmxIsExact accepts.
template <EdgeDetector D>
void edge_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const Coefficients3x3* k,
              int32_t t1, int32_t t2, int32_t width, int32_t height);
#endif

// The custom MMX kernel sums in 16-bit lanes and divides by shifting: it equals the plain kernel
// for every input when n is a power of two up to 64 and no sum can leave -32768..32767, that is
// when the coefficients' magnitudes times 255 stay within 32767.
bool customMmxIsExact(const Coefficients3x3& coefficients);

// The custom detector's normalisation when the text gives none: the smallest power of two up to
// 128 above the magnitude sum, or the sum itself from 128 on.
int16_t edgeDefaultNormalisation(int16_t magnitudeSum);

// The plain kernel of the detector and its MMX kernel where that is exact.
void addEdgeKernels(KernelList& list, EdgeDetector detector, const Coefficients3x3& coefficients);

class EdgeFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_edge";
    static constexpr FrameSet frameSet = FrameSets::newFromFirst;
    static Signature signature();
    explicit EdgeFilter(const ParamValues& params);

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    int32_t thY1 = 10, thY2 = 10, thC1 = 10, thC2 = 10;
    Coefficients3x3 coefficients_;
};

}  // namespace Pellix
