/*
 * Gives the fuzz checks a second, plain computation to compare results with. An expression is read
 * backwards from a cursor, each operator fetching its operands recursively through the shared
 * cursor and out-of-words flag, while free functions split text and turn words into numbers.
 */
#include "fuzz/checks/reference.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace PellixFuzz {

using Pellix::Symbol;
using Pellix::SymbolKind;

// The cursor must not exceed the word count, since only the lower end is checked. Afterwards it
// stands where an expression in front would end, so a caller can continue from there.
double ReferenceEvaluator::evaluate(int cursor) {
    cursor_ = cursor;
    ranOut_ = false;
    const double v = next();
    if (ranOut_) {
        cursor_ = 0;
        return std::numeric_limits<double>::quiet_NaN();
    }
    return v;
}

double ReferenceEvaluator::next() {
    if (ranOut_ || cursor_ <= 0) {
        // The flag stays set, so operators still waiting finish on zeros and evaluate() discards
        // their result.
        ranOut_ = true;
        return 0.0;
    }
    const Symbol& w = words_[--cursor_];
    switch (w.kind) {
    case SymbolKind::Number: return w.value;
    case SymbolKind::VariableX: return x_;
    case SymbolKind::VariableY: return y_;
    default: break;
    }
    if (w.arity == 1) {
        const double a = next();
        return w.function(a, -1.0, -1.0);
    }
    if (w.arity == 2) {
        // Operands come off in reverse: for "7 2 -", b is 2 and a is 7.
        const double b = next();
        const double a = next();
        return w.function(a, b, -1.0);
    }
    const double c = next();
    const double b = next();
    const double a = next();
    return w.function(a, b, c);
}

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

double referenceDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    // Only the accepted prefix is copied, because strtod alone would also take forms such as
    // "0x10" or "inf"; here "0x10" gives 0.
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    size_t mantissaDigits = 0;
    while (i < text.size() && digit(text[i])) number += text[i++], ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        std::string fraction;
        while (j < text.size() && digit(text[j])) fraction += text[j++];
        if (mantissaDigits + fraction.size() > 0) {
            number += "." + fraction;
            mantissaDigits += fraction.size();
            i = j;
        }
    }
    if (mantissaDigits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        // strtod knows no "d" exponent, so "1.5d2" is rewritten as "1.5e2", 150.
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        // An exponent without digits is dropped: "2e+" gives 2.
        if (j < text.size() && digit(text[j])) {
            while (j < text.size() && digit(text[j])) exponent += text[j++];
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

double referenceWordValue(const std::string& word) {
    const Symbol& op = Pellix::builtinOperator(word == "\xC2\xB0" ? "\xB0" : word);
    return op.kind != SymbolKind::Unset ? op.apply(0.0, 0.0, 0.0) : referenceDecimal(word);
}

std::vector<std::string> referenceWords(const std::string& text, const std::string& separators) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // No separator follows a word that ends the text.
    if (!word.empty()) words.push_back(word);
    return words;
}

// Zeros of opposite sign count as equal.
bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace PellixFuzz
