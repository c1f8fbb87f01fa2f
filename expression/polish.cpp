#include "expression/polish.h"

#include <limits>
#include <string_view>

namespace Pellix {

void PolishParser::addSymbol(const Symbol& symbol) { dictionaryList.push_back(symbol); }

Symbol PolishParser::findSymbol(const std::string& text) const {
    const std::string_view key = text == kExclusiveOrUtf8 ? std::string_view(kExclusiveOrName) : std::string_view(text);
    for (const Symbol& s : dictionaryList)
        if (s.name == key) {
            // The word keeps the spelling it was written in.
            Symbol found = s;
            found.name = text;
            return found;
        }
    return Symbol{};
}

Symbol PolishParser::makeToken(const std::string& text) const {
    Symbol s = findSymbol(text);
    return s.kind != SymbolKind::Unset ? s : Symbol::number(text);
}

const std::vector<Symbol>& PolishParser::tokenize(const std::string& text, const std::string& separators) {
    bool isSeparator[256] = {};
    for (unsigned char c : separators) isSeparator[c] = true;
    auto separatorAt = [&](size_t i) { return isSeparator[static_cast<unsigned char>(text[i])]; };

    tokenList.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && separatorAt(i)) ++i;
        if (i == n) break;
        const size_t start = i;
        while (i < n && !separatorAt(i)) ++i;
        tokenList.push_back(makeToken(text.substr(start, i - start)));
    }
    return tokenList;
}

PolishParser makeDefaultParser() {
    static const char* const kOrder[] = {"+",  "/", "*",  "-",  "%",  "^",  "==",  "!=",  "<=",
                                         "<",  ">=", ">",  "&",  "|",  "&!", kExclusiveOrName, "?",
                                         "abs", "acos", "asin", "atan", "cos", "exp", "log", "sin", "tan"};
    PolishParser parser;
    for (const char* name : kOrder) parser.addSymbol(builtinOperator(name));
    return parser;
}

namespace {

int8_t operandCount(const Symbol& s) {
    switch (s.kind) {
    case SymbolKind::Number:
    case SymbolKind::VariableX:
    case SymbolKind::VariableY:
        return 0;
    default:
        return (s.function && s.arity >= 1 && s.arity <= 3) ? static_cast<int8_t>(s.arity) : 0;
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

PolishExpression::PolishExpression(const std::vector<Symbol>& words) : tokens(words) {
    operandCounts.reserve(tokens.size());
    for (const Symbol& s : tokens) operandCounts.push_back(operandCount(s));
    wholeStart = expressionStart(static_cast<int32_t>(tokens.size()));
    stack.resize(tokens.size());
}

int32_t PolishExpression::expressionStart(int32_t end) const {
    // Walking back, each word fills one missing operand and asks for its own; the expression
    // starts where nothing is missing any more.
    int64_t missing = 1;
    for (int32_t i = end - 1; i >= 0; --i) {
        missing += operandCounts[i] - 1;
        if (missing == 0) return i;
    }
    return -1;
}

double PolishExpression::evaluate() {
    const int32_t n = static_cast<int32_t>(tokens.size());
    const int32_t end = cursor < 0 ? 0 : cursor > n ? n : cursor;
    const int32_t start = end == n ? wholeStart : expressionStart(end);
    if (start < 0) {
        cursor = 0;
        return kNaN;
    }
    // The words from start to end form one complete expression, so going forward every operator
    // finds its operands on the stack. The operations have no side effects, so the order in
    // which operands are computed does not change the value.
    // The stack never holds more values than the expression has words, and it was sized for all
    // of them, so it grows here without checks.
    double* top = stack.data() - 1;
    for (int32_t i = start; i < end; ++i) {
        const Symbol& w = tokens[i];
        switch (operandCounts[i]) {
        case 0:
            *++top = w.kind == SymbolKind::VariableX ? x : w.kind == SymbolKind::VariableY ? y : w.value;
            break;
        case 1:
            *top = w.function(*top, -1.0, -1.0);
            break;
        case 2:
            --top;
            *top = w.function(top[0], top[1], -1.0);
            break;
        default:
            top -= 2;
            *top = w.function(top[0], top[1], top[2]);
            break;
        }
    }
    cursor = start;
    return *top;
}

bool PolishExpression::reads(SymbolKind variable) const {
    for (int32_t i = wholeStart < 0 ? 0 : wholeStart; i < static_cast<int32_t>(tokens.size()); ++i)
        if (tokens[i].kind == variable) return true;
    return false;
}

uint8_t tableByte(double v) { return static_cast<uint8_t>(sampleOf(v, 255)); }

uint8_t PolishExpression::tableValue(double xValue, double yValue) {
    x = xValue;
    y = yValue;
    cursor = static_cast<int32_t>(tokens.size());
    return tableByte(evaluate());
}

uint16_t PolishExpression::sampleValue(double xValue, double yValue, int32_t max) {
    x = xValue;
    y = yValue;
    cursor = static_cast<int32_t>(tokens.size());
    return sampleOf(evaluate(), max);
}

}  // namespace Pellix
