// Polish (postfix) expressions: turning text into words, and evaluating the words into table
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expression/symbols.h"

namespace Pellix {

class PolishParser {
public:
    // Appends a copy to the dictionary; the first entry of a name wins a lookup.
    void addSymbol(const Symbol& symbol);
    // The dictionary entry with exactly these bytes as its name; an Unset symbol when there is none.
    Symbol findSymbol(const std::string& text) const;
    // The dictionary entry for the text, or a Number of the text's decimal value.
    Symbol makeToken(const std::string& text) const;
    // Splits the text at every character of the separator set (runs of separators make no empty
    // words) and replaces the token list with one symbol per word, in text order.
    const std::vector<Symbol>& tokenize(const std::string& text, const std::string& separators);

    const std::vector<Symbol>& tokens() const { return tokenList; }
    const std::vector<Symbol>& dictionary() const { return dictionaryList; }

private:
    std::vector<Symbol> tokenList;
    std::vector<Symbol> dictionaryList;
};

// A parser that knows the 26 operators and functions, but not x, y or pi.
PolishParser makeDefaultParser();

// Evaluation reads from the last word toward the first: the value is that of the last complete
// expression, and words in front of it are never read ('5 x' is x). It runs on an explicit
// stack, so no length of expression can exhaust the call stack, and each evaluation is linear
// in the number of words.
class PolishExpression {
public:
    explicit PolishExpression(const std::vector<Symbol>& words);

    // Evaluates the expression that ends just before the cursor and moves the cursor to its first
    // word. An expression that runs out of operands gives NaN and leaves the cursor at 0; the
    // evaluation never reads before the first word.
    double evaluate();
    // Evaluates the whole expression at (x, y), rounded and clamped to a byte; NaN gives 0.
    uint8_t tableValue(double x, double y);
    // The same for samples of 0..max (sampleOf).
    uint16_t sampleValue(double x, double y, int32_t max);
    // Whether the last word has all its operands, so that evaluation yields a value.
    bool complete() const { return wholeStart >= 0; }
    // The first word of the last complete expression, the one evaluation starts from; -1 when
    // the expression is not complete.
    int32_t start() const { return wholeStart; }
    // Whether evaluating the whole expression reads the variable (VariableX or VariableY).
    bool reads(SymbolKind variable) const;

    const std::vector<Symbol> tokens;
    int32_t cursor = 0;
    double x = 0.0;
    double y = 0.0;

private:
    // The index of the first word of the expression that ends just before `end`, or -1.
    int32_t expressionStart(int32_t end) const;

    std::vector<int8_t> operandCounts;  // per word: 0 for values, else the operands it takes
    int32_t wholeStart = -1;            // expressionStart of the whole text, found once
    std::vector<double> stack;          // one place per word, kept between evaluations
};

// The sample of 0..max of a value: negative values and NaN give 0, values above max give max,
// the rest round halves up.
inline uint16_t sampleOf(double v, int32_t max) {
    if (v < 0) return 0;
    if (v > max) return static_cast<uint16_t>(max);
    if (v != v) return 0;
    return static_cast<uint16_t>(v + 0.5);
}

// The table byte of a value: sampleOf(v, 255).
uint8_t tableByte(double v);

}  // namespace Pellix
