// Neighbour offsets written as text: consecutive (dx, dy) pairs, dx to the right and dy downwards,
// separated by any of " (),;.", so that both "1 0 -1 0" and "(1,0);(-1,0)" can be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pellix {

// The characters that separate the words of a coordinate text.
inline constexpr const char* kCoordinateSeparators = " (),;.";

struct CoordinateList {
    std::vector<int32_t> offsets;  // dx0, dy0, dx1, dy1, ...
    int32_t count = 0;             // integers, not pairs; an odd last one is ignored by the kernels
};

// Every word becomes one integer, truncated toward zero; a value beyond the 32-bit range is held
// at its end, and a word that reads as no number at all (NaN) gives 0.
CoordinateList parseCoordinateList(const std::string& text);

}  // namespace Pellix
