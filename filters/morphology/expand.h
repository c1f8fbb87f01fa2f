// px_expand and px_inpand: every sample becomes the maximum (expand) or minimum (inpand) of its
// neighbourhood, moving by at most the plane's threshold. The neighbourhood is one of four fixed
// shapes or the pairs of a coordinate text; neighbours outside the rectangle are skipped.
#pragma once

#include <string>

#include "filters/morphology/morphology.h"

namespace Pellix {

enum class Neighbourhood { Square, Horizontal, Vertical, Both, Coordinates };

// "square", "horizontal", "vertical" or "both", exactly; any other text is a coordinate text.
Neighbourhood neighbourhoodOf(const std::string& mode);

// The fixed neighbourhoods as the positions of the clamped 3x3 window they take besides the
// centre (row order, 4 is the centre).
template <int... Taps>
struct Window {
    template <class Op, class T>
    static int32_t extreme(const T* q) {
        int32_t m = q[4];
        ((m = Op::extreme(m, q[Taps])), ...);
        return m;
    }
};
using SquareWindow = Window<0, 1, 2, 3, 5, 6, 7, 8>;
using HorizontalWindow = Window<3, 5>;
using VerticalWindow = Window<1, 7>;
using BothWindow = Window<1, 3, 5, 7>;

// The plain kernels, for samples T; Op is Grow (expand) or Shrink (inpand). Instantiated in
// expand.cpp for both sample types.
template <class T, class Op, class Neighbours>
void extreme_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
               const int32_t* coordinates, int32_t count, int32_t width, int32_t height, int32_t bits);
template <class T, class Op>
void extreme_coordinates_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
                           const int32_t* coordinates, int32_t count, int32_t width, int32_t height, int32_t bits);
// The rule of a coordinate text at columns begin .. end - 1 of row y, every offset tested against
// the rectangle; out is the destination row. The plain kernel's border columns, and the vector
// kernels' columns outside their run.
template <class T, class Op>
void extremeCoordinatesSpan(T* out, const T* src, int32_t srcPitch, int32_t threshold, const int32_t* coordinates,
                            int32_t pairs, int32_t width, int32_t height, int32_t y, int32_t begin, int32_t end,
                            int32_t bits);
template <class T>
KernelList<MorphologyKernel<T>> expandKernels(Neighbourhood neighbourhood) {
    return extremeKernels<T>(1, static_cast<int>(neighbourhood));
}
template <class T>
KernelList<MorphologyKernel<T>> inpandKernels(Neighbourhood neighbourhood) {
    return extremeKernels<T>(0, static_cast<int>(neighbourhood));
}

Signature expandInpandSignature();

template <class T>
class ExpandFilter : public MorphologyFilter<T> {
public:
    static constexpr const char* name = "px_expand";
    static Signature signature() { return expandInpandSignature(); }
    explicit ExpandFilter(const ParamValues& params);
};

template <class T>
class InpandFilter : public MorphologyFilter<T> {
public:
    static constexpr const char* name = "px_inpand";
    static Signature signature() { return expandInpandSignature(); }
    explicit InpandFilter(const ParamValues& params);
};

}  // namespace Pellix
