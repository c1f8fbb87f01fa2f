// The words of the polish expression language: numbers, operators, functions, the conditional
// and the variables, with the arithmetic of each built-in word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Pellix {

enum class SymbolKind : int32_t {
    Number = 0,
    BinaryOperator = 1,
    Function = 2,
    Ternary = 3,
    VariableX = 4,
    VariableY = 5,
    Unset = 6,
};

// Every operation takes three operands in text order, whatever its arity; the extra ones are
// ignored.
using SymbolFunction = double (*)(double a, double b, double c);

struct Symbol {
    SymbolKind kind = SymbolKind::Unset;
    std::string name;
    int32_t arity = 0;
    double value = 0.0;
    SymbolFunction function = nullptr;

    // Numbers and variables give their stored value; operators apply their function.
    double apply(double a, double b, double c) const;

    // A Number whose value is the decimal value of the text (0 when it has no numeric prefix).
    static Symbol number(const std::string& text);
};

// The decimal value of the longest prefix [sign] digits [. digits] [e|E|d|D [sign] digits] of
// the text after leading blanks; 0 when there is none. No hexadecimal, infinity or NaN forms.
double decimalValue(std::string_view text);
// Whether the whole text is such a prefix: a word that reads as a number, not one that merely
// starts with digits ("2x") or has none ("**"), which decimalValue also reads.
bool isDecimalNumber(std::string_view text);

// The 26 built-in operators and functions, in the order of their definition.
const std::vector<Symbol>& builtinOperators();
// The words px_expr knows beyond those: sqrt, min, max, clamp (value, low, high), round (halves
// away from zero), floor and trunc. The lookup-table filters do not know them, so that their
// stored scripts keep reading such words as numbers.
const std::vector<Symbol>& exprOperators();
// One of the 26 by name; an Unset symbol when there is none.
const Symbol& builtinOperator(std::string_view name);
const Symbol& builtinPi();
const Symbol& builtinX();
const Symbol& builtinY();

// The exclusive-or operator is the single byte 0xB0 (the degree sign in Windows-1252). The same
// sign typed or copied as UTF-8 is the two bytes C2 B0; both spellings are the one operator.
inline constexpr const char* kExclusiveOrName = "\xB0";
inline constexpr const char* kExclusiveOrUtf8 = "\xC2\xB0";

}  // namespace Pellix
