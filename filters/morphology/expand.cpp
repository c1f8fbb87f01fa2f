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
template <class Op, class Neighbours>
void extreme_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t threshold,
               const int32_t*, int32_t, int32_t width, int32_t height) {
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height, [threshold](const uint8_t* q, int32_t, int32_t) {
        return Op::limit(q[4], Neighbours::template extreme<Op>(q), threshold);
    });
}

template <class Op>
void extremeCoordinatesSpan(uint8_t* out, const uint8_t* src, int32_t srcPitch, int32_t threshold,
                            const int32_t* coordinates, int32_t pairs, int32_t width, int32_t height, int32_t y,
                            int32_t begin, int32_t end) {
    const uint8_t* row = src + static_cast<intptr_t>(y) * srcPitch;
    for (int32_t x = begin; x < end; ++x) {
        int32_t m = -1;
        for (int32_t k = 0; k < pairs; ++k) {
            const int64_t sx = int64_t(x) + coordinates[2 * k], sy = int64_t(y) + coordinates[2 * k + 1];
            if (sx < 0 || sx >= width || sy < 0 || sy >= height) continue;
            const int32_t v = src[static_cast<intptr_t>(sy) * srcPitch + static_cast<intptr_t>(sx)];
            m = m < 0 ? v : Op::extreme(m, v);
        }
        out[x] = m < 0 ? row[x] : Op::limit(row[x], m, threshold);
    }
}

// Every offset is tested against the rectangle, except in the inner part where the reach of all
// of them stays inside it. Offsets and positions are 64-bit: an offset may be anywhere in the
// 32-bit range.
template <class Op>
void extreme_coordinates_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t threshold,
                           const int32_t* coordinates, int32_t count, int32_t width, int32_t height) {
    const int32_t pairs = count / 2;
    int64_t left = 0, right = 0, up = 0, down = 0;  // the reach of the offsets
    for (int32_t k = 0; k < pairs; ++k) {
        left = std::min<int64_t>(left, coordinates[2 * k]);
        right = std::max<int64_t>(right, coordinates[2 * k]);
        up = std::min<int64_t>(up, coordinates[2 * k + 1]);
        down = std::max<int64_t>(down, coordinates[2 * k + 1]);
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<intptr_t>(y) * srcPitch;
        uint8_t* out = dst + static_cast<intptr_t>(y) * dstPitch;
        int32_t begin = width, end = width;
        if (pairs > 0 && y + up >= 0 && y + down < height && -left < width - right) {
            begin = static_cast<int32_t>(-left);
            end = static_cast<int32_t>(width - right);
        }
        extremeCoordinatesSpan<Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, 0, begin);
        for (int32_t x = begin; x < end; ++x) {
            int32_t m = row[x + static_cast<intptr_t>(coordinates[1]) * srcPitch + coordinates[0]];
            for (int32_t k = 1; k < pairs; ++k)
                m = Op::extreme(m, row[x + static_cast<intptr_t>(coordinates[2 * k + 1]) * srcPitch + coordinates[2 * k]]);
            out[x] = Op::limit(row[x], m, threshold);
        }
        extremeCoordinatesSpan<Op>(out, src, srcPitch, threshold, coordinates, pairs, width, height, y, end, width);
    }
}

// The plain kernels are instantiated here for the vector ones, which hand them what they cannot do.
template void extreme_c<Grow, SquareWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                            int32_t, int32_t, int32_t);
template void extreme_c<Grow, HorizontalWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                                int32_t, int32_t, int32_t);
template void extreme_c<Grow, VerticalWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                              int32_t, int32_t, int32_t);
template void extreme_c<Grow, BothWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                          int32_t, int32_t, int32_t);
template void extreme_c<Shrink, SquareWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                              int32_t, int32_t, int32_t);
template void extreme_c<Shrink, HorizontalWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t,
                                                  const int32_t*, int32_t, int32_t, int32_t);
template void extreme_c<Shrink, VerticalWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                                int32_t, int32_t, int32_t);
template void extreme_c<Shrink, BothWindow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                            int32_t, int32_t, int32_t);
template void extreme_coordinates_c<Grow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                          int32_t, int32_t, int32_t);
template void extreme_coordinates_c<Shrink>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*,
                                            int32_t, int32_t, int32_t);
template void extremeCoordinatesSpan<Grow>(uint8_t*, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t,
                                           int32_t, int32_t, int32_t, int32_t, int32_t);
template void extremeCoordinatesSpan<Shrink>(uint8_t*, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t,
                                             int32_t, int32_t, int32_t, int32_t, int32_t);

Signature expandInpandSignature() {
    Signature s{clipParam(), intParam("thY", 255), intParam("thC", 255), stringParam("mode", "square")};
    appendCommonParams(s);
    return s;
}

namespace {
// Reads the mode, fills the kernels and, for a coordinate text, the coordinates. A text that is
// neither one of the four names nor a list of numbers is a typo ("circle", "Square"): read as
// coordinates it would have no pairs and leave the planes as they are.
void readMode(const char* filterName, const ParamValues& params,
              KernelList<MorphologyKernel<uint8_t>> (*kernelsOf)(Neighbourhood),
              KernelList<MorphologyKernel<uint8_t>>& kernels, CoordinateList& coordinates, std::string& error) {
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

ExpandFilter::ExpandFilter(const ParamValues& params) : MorphologyFilter(params) {
    readMode(name, params, &expandKernels<uint8_t>, kernels, coordinates, error);
}

InpandFilter::InpandFilter(const ParamValues& params) : MorphologyFilter(params) {
    readMode(name, params, &inpandKernels<uint8_t>, kernels, coordinates, error);
}

}  // namespace Pellix
