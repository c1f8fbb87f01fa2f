// The infix converter behind px_polish. Whatever the text, the result is either the refusal or a
// polish text the lookup filters read as one complete expression: every word is followed by one
// space, every word is an operator or function name, x, y, pi or a number the converter prints,
// and the words leave exactly one value, none missing on the way.
#include <cstdint>
#include <string>
#include <vector>

#include "expression/polish_converter.h"
#include "expression/symbols.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/reference.h"

namespace PellixFuzz {

namespace {

// A number as "%i" or "%7f" prints it: an optional minus, digits, and for reals a point followed
// by six digits.
bool printedNumber(const std::string& w) {
    size_t i = w[0] == '-' ? 1 : 0;
    const size_t digitsStart = i;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i;
    if (i == digitsStart) return false;
    if (i == w.size()) return true;
    if (w[i] != '.' || w.size() - i != 7) return false;
    for (++i; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}

}  // namespace

void checkInfix(const uint8_t* data, size_t size) {
    const std::string infix(reinterpret_cast<const char*>(data), size);
    const std::string polish = Pellix::Helpers::PolishConverter::infixToPolish(infix);
    if (polish == "unvalid expression") return;
    if (polish.empty() || polish.back() != ' ') finding("'%s' does not end with a space", polish.c_str());
    if (polish.find("  ") != std::string::npos || polish[0] == ' ') finding("'%s' has an empty word", polish.c_str());
    int values = 0;
    for (const std::string& w : referenceWords(polish, " ")) {
        const Pellix::Symbol& op = Pellix::builtinOperator(w);
        int operands = 0;
        if (op.kind != Pellix::SymbolKind::Unset)
            operands = op.arity;
        else if (w != "x" && w != "y" && w != "pi" && !printedNumber(w))
            finding("'%s' holds the word '%s', which no lookup filter knows", polish.c_str(), w.c_str());
        if (values < operands) finding("'%s': '%s' lacks an operand", polish.c_str(), w.c_str());
        values += 1 - operands;
    }
    if (values != 1) finding("'%s' leaves %d values, not one", polish.c_str(), values);
    if (Pellix::Helpers::PolishConverter::infixToPolish(infix) != polish)
        finding("converting '%s' twice gives two results", infix.c_str());
}

}  // namespace PellixFuzz
