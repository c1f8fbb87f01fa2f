/*
 * Splits text into words at separator characters, either turning each word into a double through
 * the expression parser's dictionary or finding the first word that isDecimalNumber refuses.
 */
#include "expression/number_list.h"

#include <algorithm>

#include "expression/polish.h"
#include "expression/symbols.h"

namespace Pellix {

std::vector<double> readNumberList(const std::string& text, const std::string& separators) {
    PolishParser parser = makeDefaultParser();
    const std::vector<Symbol>& words = parser.tokenize(text, separators);
    std::vector<double> values;
    values.reserve(words.size());
    for (const Symbol& word : words) values.push_back(word.apply(0.0, 0.0, 0.0));
    return values;
}

std::string firstWordNotANumber(const std::string& text, const std::string& separators) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(separators, i);
        if (start == std::string::npos) break;
        // When no separator follows the word, find_first_of gives npos, which the minimum turns
        // into the end of the text.
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        const std::string word = text.substr(start, end - start);
        if (!isDecimalNumber(word)) return word;
        i = end;
    }
    return "";
}

}  // namespace Pellix
