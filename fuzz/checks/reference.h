// Direct readings of the expression rules, written independently of the module's code, so that
// the fuzz targets can check results as well as memory safety: the recursive evaluation from the
// last word, the decimal value of a word, and the splitting of a text into words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "expression/symbols.h"

namespace PellixFuzz {

// Evaluates the expression that ends just before `cursor` by recursion, the right-most operand
// first. Running out of words gives NaN and a cursor of 0.
class ReferenceEvaluator {
public:
    ReferenceEvaluator(const std::vector<Pellix::Symbol>& words, double x, double y)
        : words_(words), x_(x), y_(y) {}
    double evaluate(int cursor);
    int cursor() const { return cursor_; }

private:
    double next();
    const std::vector<Pellix::Symbol>& words_;
    double x_, y_;
    int cursor_ = 0;
    bool ranOut_ = false;
};

// The longest prefix [sign] digits [. digits] [e|E|d|D [sign] digits] after leading blanks,
// converted by the C library; 0 when there is none.
double referenceDecimal(std::string_view text);

// The value of one word of a number list: an operator or function (the degree sign in UTF-8 is
// the exclusive-or byte) applied to zeros, otherwise the word's decimal value.
double referenceWordValue(const std::string& word);

// The words of text between runs of separator characters.
std::vector<std::string> referenceWords(const std::string& text, const std::string& separators);

// Equal values, NaN equal to NaN.
bool sameValue(double a, double b);

}  // namespace PellixFuzz
