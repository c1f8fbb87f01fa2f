// Number lists as the kernel and coordinate parameters read them. The first byte picks the
// separator set: the blank of kernel lists, the six characters of coordinate lists, or up to
// seven characters taken from the input; the rest is the text. Every value is checked against
// the reference reading of its word.
#include <cstdint>
#include <string>
#include <vector>

#include "expression/number_list.h"
#include "expression/symbols.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/reference.h"

namespace PellixFuzz {

void checkNumberList(const uint8_t* data, size_t size) {
    if (size == 0) return;
    std::string separators;
    size_t start = 1;
    switch (data[0] % 3) {
    case 0: separators = " "; break;
    case 1: separators = " (),;."; break;
    default: {
        const size_t count = data[0] / 3 % 8;
        if (size < 1 + count) return;
        separators.assign(reinterpret_cast<const char*>(data + 1), count);
        start += count;
    }
    }
    const std::string text(reinterpret_cast<const char*>(data + start), size - start);

    const std::vector<double> values = Pellix::readNumberList(text, separators);
    const std::vector<std::string> words = referenceWords(text, separators);
    if (values.size() != words.size()) finding("%zu values for %zu words", values.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const double expected = referenceWordValue(words[i]);
        if (!sameValue(values[i], expected))
            finding("word %zu '%s' gives %.17g, expected %.17g", i, words[i].c_str(), values[i], expected);
    }
}

}  // namespace PellixFuzz
