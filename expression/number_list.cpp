#include "expression/number_list.h"

#include "expression/polish.h"

namespace Pellix {

std::vector<double> readNumberList(const std::string& text, const std::string& separators) {
    PolishParser parser = makeDefaultParser();
    const std::vector<Symbol>& words = parser.tokenize(text, separators);
    std::vector<double> values;
    values.reserve(words.size());
    for (const Symbol& word : words) values.push_back(word.apply(0.0, 0.0, 0.0));
    return values;
}

}  // namespace Pellix
