/*
 * Turns a coordinate text into integers: readNumberList splits it into doubles, and each is
 * converted in the order written.
 */
#include "filters/morphology/coordinate_list.h"

#include <cmath>
#include <limits>

#include "expression/number_list.h"

namespace Pellix {

namespace {
int32_t truncateToInt32(double v) {
    // NaN would fail both range tests below and reach the cast, which is undefined for it and for
    // values out of range.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}
}  // namespace

CoordinateList parseCoordinateList(const std::string& text) {
    CoordinateList list;
    for (double v : readNumberList(text, kCoordinateSeparators)) list.offsets.push_back(truncateToInt32(v));
    list.count = static_cast<int32_t>(list.offsets.size());
    return list;
}

}  // namespace Pellix
