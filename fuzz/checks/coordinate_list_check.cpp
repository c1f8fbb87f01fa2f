// Coordinate texts of px_expand and px_inpand: one integer per word between the separators
// " (),;.", the word's value truncated toward zero and held inside 32 bits, NaN read as 0.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "expression/symbols.h"
#include "filters/morphology/coordinate_list.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/reference.h"

namespace PellixFuzz {

// Splits and values the text a second way, through the reference helpers, and throws at the first
// disagreement with the parser.
void checkCoordinateList(const uint8_t* data, size_t size) {
    // The explicit length keeps zero bytes inside the text instead of ending it there.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Pellix::CoordinateList list = Pellix::parseCoordinateList(text);
    const std::vector<std::string> words = referenceWords(text, " (),;.");
    if (list.count != static_cast<int32_t>(list.offsets.size()))
        finding("count %d for %zu offsets", list.count, list.offsets.size());
    // finding throws, so past this point the loop can index offsets by word without running off
    // the end.
    if (list.offsets.size() != words.size()) finding("%zu offsets for %zu words", list.offsets.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const double v = referenceWordValue(words[i]);
        const double t = std::trunc(v);
        // NaN goes first because it fails both comparisons and would reach the cast, which is
        // undefined for NaN and for values outside 32 bits. So 1e30 gives 2147483647, and -1.5
        // truncates to -1.
        const int32_t expected = std::isnan(v) ? 0
                                 : t <= std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                 : t >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                             : static_cast<int32_t>(t);
        if (list.offsets[i] != expected)
            finding("word %zu '%s' gives %d, expected %d", i, words[i].c_str(), list.offsets[i], expected);
    }
}

}  // namespace PellixFuzz
