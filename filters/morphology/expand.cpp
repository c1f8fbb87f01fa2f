#include "filters/morphology/expand.h"

#include <algorithm>

#include "expression/number_list.h"
#include "framework/window3x3.h"

namespace Pellix {

Neighbourhood neighbourhoodOf(const std::string& mode) {
    if (mode == "square") return Neighbourhood::Square;
    if (mode == "horizontal") return Neighbourhood::Horizontal;
    if (mode == "vertical") return Neighbourhood::Vertical;
    if (mode == "both") return Neighbourhood::Both;
    return Neighbourhood::Coordinates;
}

// The clamped window repeats border samples where the rectangle ends. Every fixed neighbourhood
// holds the centre and each clamped position of its taps, so for a maximum or minimum the repeat
// is the same as skipping the neighbours outside.
template <class T, class Op, class Neighbours>
void extreme_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold, const int32_t*,
               int32_t, int32_t width, int32_t height, int32_t bits) {
    const uint32_t max = static_cast<uint32_t>(sampleMax(bits));
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height, [=](const T* q, int32_t, int32_t) {
        return static_cast<T>(Op::limit(q[4], Neighbours::template extreme<Op>(q), threshold, max));
    });
}

template <class T, class Op>
void extremeCoordinatesSpan(T* out, const T* src, int32_t srcPitch, int32_t threshold, const int32_t* coordinates,
                            int32_t pairs, int32_t width, int32_t height, int32_t y, int32_t begin, int32_t end,
                            int32_t bits) {
    const uint32_t max = static_cast<uint32_t>(sampleMax(bits));
    const T* row = advance(src, static_cast<intptr_t>(y) * srcPitch);
    for (int32_t x = begin; x < end; ++x) {
        int32_t m = -1;
        for (int32_t k = 0; k < pairs; ++k) {
            const int64_t sx = int64_t(x) + coordinates[2 * k], sy = int64_t(y) + coordinates[2 * k + 1];
            if (sx < 0 || sx >= width || sy < 0 || sy >= height) continue;
            const int32_t v = advance(src, static_cast<intptr_t>(sy) * srcPitch)[sx];
            m = m < 0 ? v : Op::extreme(m, v);
        }
        out[x] = m < 0 ? row[x] : static_cast<T>(Op::limit(row[x], m, threshold, max));
    }
}

// Every offset is tested against the rectangle, except in the inner part where the reach of all
// of them stays inside it. Offsets and positions are 64-bit: an offset may be anywhere in the
// 32-bit range.
template <class T, class Op>
void extreme_coordinates_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold,
                           const int32_t* coordinates, int32_t count, int32_t width, int32_t height, int32_t bits) {
    const uint32_t max = static_cast<uint32_t>(sampleMax(bits));
    const int32_t pairs = count / 2;
    int64_t left = 0, right = 0, up = 0, down = 0;  // the reach of the offsets
    for (int32_t k = 0; k < pairs; ++k) {
        left = std::min<int64_t>(left, coordinates[2 * k]);
        right = std::max<int64_t>(right, coordinates[2 * k]);
        up = std::min<int64_t>(up, coordinates[2 * k + 1]);
        down = std::max<int64_t>(down, coordinates[2 * k + 1]);
    }
    for (int32_t y = 0; y < height; ++y) {
        const T* row = advance(src, static_cast<intptr_t>(y) * srcPitch);
        T* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
        int32_t begin = width, end = width;
        if (pairs > 0 && y + up >= 0 && y + down < height && -left < width - right) {
            begin = static_cast<int32_t>(-left);
            end = static_cast<int32_t>(width - right);
        }
        extremeCoordinatesSpan<T, Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, 0, begin,
                                      bits);
        // The offsets' samples as positions relative to the centre, in samples: the pitch is a
        // whole number of samples wherever a row of T begins.
        for (int32_t x = begin; x < end; ++x) {
            auto at = [&](int32_t k) {
                return advance(row, static_cast<intptr_t>(coordinates[2 * k + 1]) * srcPitch)[x + coordinates[2 * k]];
            };
            int32_t m = at(0);
            for (int32_t k = 1; k < pairs; ++k) m = Op::extreme(m, at(k));
            out[x] = static_cast<T>(Op::limit(row[x], m, threshold, max));
        }
        extremeCoordinatesSpan<T, Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, end, width,
                                      bits);
    }
}

// The plain kernels are instantiated here for the plain set and for the vector ones, which hand
// them what they cannot do.
#define PELLIX_PLAIN_EXTREMES(T, Op)                                                                              \
    template MorphologyKernelFn<T> extreme_c<T, Op, SquareWindow>;                                               \
    template MorphologyKernelFn<T> extreme_c<T, Op, HorizontalWindow>;                                           \
    template MorphologyKernelFn<T> extreme_c<T, Op, VerticalWindow>;                                             \
    template MorphologyKernelFn<T> extreme_c<T, Op, BothWindow>;                                                 \
    template MorphologyKernelFn<T> extreme_coordinates_c<T, Op>;                                                 \
    template void extremeCoordinatesSpan<T, Op>(T*, const T*, int32_t, int32_t, const int32_t*, int32_t, int32_t, \
                                                 int32_t, int32_t, int32_t, int32_t, int32_t);
PELLIX_PLAIN_EXTREMES(uint8_t, Grow)
PELLIX_PLAIN_EXTREMES(uint8_t, Shrink)
PELLIX_PLAIN_EXTREMES(uint16_t, Grow)
PELLIX_PLAIN_EXTREMES(uint16_t, Shrink)
#undef PELLIX_PLAIN_EXTREMES

// The thresholds are sample values: 255 at 8 bits, the largest sample deeper.
Signature expandInpandSignature() {
    Signature s{clipParam(), sampleParam("thY", 255), sampleParam("thC", 255), stringParam("mode", "square")};
    appendCommonParams(s);
    return s;
}

namespace {
// Reads the mode, fills the kernels and, for a coordinate text, the coordinates. A text that is
// neither one of the four names nor a list of numbers is a typo ("circle", "Square"): read as
// coordinates it would have no pairs and leave the planes as they are.
template <class T>
void readMode(const char* filterName, const ParamValues& params, KernelList<MorphologyKernel<T>> (*kernelsOf)(Neighbourhood),
              KernelList<MorphologyKernel<T>>& kernels, CoordinateList& coordinates, std::string& error) {
    const std::string mode = params.get("mode").text;
    const Neighbourhood neighbourhood = neighbourhoodOf(mode);
    if (neighbourhood == Neighbourhood::Coordinates) {
        const std::string notNumber = firstWordNotANumber(mode, kCoordinateSeparators);
        if (!notNumber.empty()) {
            error = std::string(filterName) + " : unknown mode \"" + mode + "\" (\"" + notNumber +
                    "\" is not a number): use \"square\", \"horizontal\", \"vertical\", \"both\" or a list of "
                    "coordinates such as px_circle(2)";
            return;
        }
        coordinates = parseCoordinateList(mode);
    }
    kernels = kernelsOf(neighbourhood);
}
}  // namespace

template <class T>
ExpandFilter<T>::ExpandFilter(const ParamValues& params) : MorphologyFilter<T>(params) {
    readMode(name, params, &expandKernels<T>, this->kernels, this->coordinates, this->error);
}

template <class T>
InpandFilter<T>::InpandFilter(const ParamValues& params) : MorphologyFilter<T>(params) {
    readMode(name, params, &inpandKernels<T>, this->kernels, this->coordinates, this->error);
}

template class ExpandFilter<uint8_t>;
template class ExpandFilter<uint16_t>;
template class InpandFilter<uint8_t>;
template class InpandFilter<uint16_t>;

}  // namespace Pellix
