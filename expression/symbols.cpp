/*
 * Supplies the arithmetic behind the words of the polish language and reads its number literals.
 * Small functions of one shared signature are bound to names, kinds and arities in two tables, and
 * an evaluator reaches them through Symbol::apply. Literals go through scanDecimal, which finds
 * where the numeric prefix ends; decimalValue turns that prefix into a double, while
 * isDecimalNumber asks whether it covers the whole text. Domain errors are not reported: they
 * travel on as NaN or infinity. The tables and the symbols for pi, x and y are constant objects
 * handed out by reference.
 */
#include "expression/symbols.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Pellix {
namespace {

// The logic words and "?" take an operand as true when it is above 0, so -1, 0 and NaN all fail
// that test. For x = 2, "x 3 >" gives -1, and a "?" using it picks its third operand.
constexpr double kTrue = 1.0;
constexpr double kFalse = -1.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double truth(bool b) { return b ? kTrue : kFalse; }

// The operand of "%": a + 0.5 truncated toward zero, when that fits in 32 bits.
bool remainderOperand(double a, int32_t& out) {
    // Adding 0.5 before truncating rounds positive values to the nearest integer but not negative
    // ones: 7.6 becomes 8, while -7.6 becomes -7. The range test must precede the cast, because
    // converting a double that does not fit is undefined.
    const double t = std::trunc(a + 0.5);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;  // NaN lands here too
    out = static_cast<int32_t>(t);
    return true;
}

// A zero divisor, INT32_MIN rem -1 and operands beyond 32 bits would trap or be undefined in
// the integer remainder; they give NaN, which a table turns into 0.
double remainderOp(double a, double b, double) {
    int32_t ia = 0, ib = 0;
    if (!remainderOperand(a, ia) || !remainderOperand(b, ib)) return kNaN;
    if (ib == 0 || (ia == std::numeric_limits<int32_t>::min() && ib == -1)) return kNaN;
    // The sign follows the dividend: operands 7.6 and 3 give 8 % 3 = 2, and -7.6 and 3 give -7 % 3
    // = -1.
    return static_cast<double>(ia % ib);
}

double add(double a, double b, double) { return a + b; }
double subtract(double a, double b, double) { return a - b; }
double multiply(double a, double b, double) { return a * b; }
double divide(double a, double b, double) { return a / b; }
double power(double a, double b, double) { return std::pow(a, b); }
double equal(double a, double b, double) { return truth(a == b); }
// A NaN operand makes this comparison true, whereas the other five comparisons give false for it.
double notEqual(double a, double b, double) { return truth(a != b); }
double lessEqual(double a, double b, double) { return truth(a <= b); }
double less(double a, double b, double) { return truth(a < b); }
double greaterEqual(double a, double b, double) { return truth(a >= b); }
double greater(double a, double b, double) { return truth(a > b); }
double logicAnd(double a, double b, double) { return truth(a > 0 && b > 0); }
double logicOr(double a, double b, double) { return truth(a > 0 || b > 0); }
// NaN is neither above 0 nor at most 0, so a NaN in b gives false here, although logicAnd treats
// NaN as not true. logicXor gives false for a NaN on either side for the same reason.
double logicAndNot(double a, double b, double) { return truth(a > 0 && b <= 0); }
double logicXor(double a, double b, double) { return truth((a > 0 && b <= 0) || (a <= 0 && b > 0)); }
// Both branches are already evaluated when this runs; it merely selects one. A NaN condition
// selects c.
double choose(double a, double b, double c) { return a > 0 ? b : c; }
double cosine(double a, double, double) { return std::cos(a); }
double sine(double a, double, double) { return std::sin(a); }
double tangent(double a, double, double) { return std::tan(a); }
double logarithm(double a, double, double) { return std::log(a); }
double exponential(double a, double, double) { return std::exp(a); }
double absolute(double a, double, double) { return std::fabs(a); }
double arcTangent(double a, double, double) { return std::atan(a); }
double arcCosine(double a, double, double) { return std::acos(a); }
double arcSine(double a, double, double) { return std::asin(a); }
// px_expr's own words. A NaN operand of min and max is passed over for the other one, and each
// is written as the one comparison and choice that the compiled code makes too.
double squareRoot(double a, double, double) { return std::sqrt(a); }
// Equal operands return b, which shows only for zeros of opposite sign. Two NaN operands give NaN.
// Swapping the operands or the comparison would change these cases.
double minimum(double a, double b, double) { return a < b ? a : b != b ? a : b; }
double maximum(double a, double b, double) { return a > b ? a : b != b ? a : b; }
// The upper bound is applied last and so wins when the bounds cross: value 5 with low 10 and high
// 3 goes to 10, then to 3. A NaN value becomes low, because maximum passes over it.
double clampTo(double v, double low, double high) { return minimum(maximum(v, low, 0), high, 0); }
double roundHalfAway(double a, double, double) { return std::round(a); }
double roundDown(double a, double, double) { return std::floor(a); }
double roundTowardZero(double a, double, double) { return std::trunc(a); }

Symbol op(SymbolKind kind, const char* name, int32_t arity, SymbolFunction f) {
    Symbol s;
    s.kind = kind;
    s.name = name;
    s.arity = arity;
    s.function = f;
    return s;
}

Symbol binary(const char* name, SymbolFunction f) { return op(SymbolKind::BinaryOperator, name, 2, f); }
Symbol function(const char* name, SymbolFunction f) { return op(SymbolKind::Function, name, 1, f); }

// These names are the words infixToPolish emits, so a change here must be matched there. The infix
// operator "!&", for one, arrives as "&!".
std::vector<Symbol> makeOperators() {
    return {
        binary("+", add),
        binary("-", subtract),
        binary("*", multiply),
        binary("/", divide),
        binary("^", power),
        binary("%", remainderOp),
        binary("==", equal),
        binary("!=", notEqual),
        binary("<=", lessEqual),
        binary("<", less),
        binary(">=", greaterEqual),
        binary(">", greater),
        binary("&", logicAnd),
        binary("|", logicOr),
        binary("&!", logicAndNot),
        binary(kExclusiveOrName, logicXor),
        op(SymbolKind::Ternary, "?", 3, choose),
        function("cos", cosine),
        function("sin", sine),
        function("tan", tangent),
        function("log", logarithm),
        function("exp", exponential),
        function("abs", absolute),
        function("atan", arcTangent),
        function("acos", arcCosine),
        function("asin", arcSine),
    };
}

// The kind follows the operand count, not the spelling, so min and max are binary operators and
// clamp is a Ternary like "?".
std::vector<Symbol> makeExprOperators() {
    return {
        function("sqrt", squareRoot),
        binary("min", minimum),
        binary("max", maximum),
        op(SymbolKind::Ternary, "clamp", 3, clampTo),
        function("round", roundHalfAway),
        function("floor", roundDown),
        function("trunc", roundTowardZero),
    };
}

Symbol variable(SymbolKind kind, const char* name) { return op(kind, name, 0, nullptr); }

Symbol makePi() {
    Symbol s = op(SymbolKind::Number, "pi", 0, nullptr);
    s.value = 3.1415927;  // this decimal, as scripts have always had it, not the full double
    return s;
}

// Compares characters directly, so the result does not depend on the locale and negative char
// values are harmless, which std::isdigit does not promise.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double Symbol::apply(double a, double b, double c) const {
    // The test for a missing function also covers Unset symbols, which give their default value of
    // 0.
    if (kind == SymbolKind::Number || kind == SymbolKind::VariableX || kind == SymbolKind::VariableY || !function)
        return value;
    return function(a, b, c);
}

Symbol Symbol::number(const std::string& text) {
    Symbol s;
    s.kind = SymbolKind::Number;
    s.name = text;
    s.value = decimalValue(text);
    return s;
}

namespace {

// The digits and power of ten of the decimal prefix of a text, and where that prefix ends.
struct DecimalPrefix {
    bool negative = false;
    std::string digits;  // the mantissa's digits without its point
    // Power of ten that scales the digits read as one integer: "12.50" is stored as digits "1250"
    // with exponent -2.
    long long exponent = 0;
    size_t end = 0;      // 0 when the text has no decimal prefix
};

// Works through blanks, sign, integer digits, fraction and exponent in that order, moving i past a
// part only once that part is known to be valid. The final i is therefore the end of the longest
// prefix.
DecimalPrefix scanDecimal(std::string_view text) {
    DecimalPrefix d;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';

    const size_t intStart = i;
    while (i < n && isDigit(text[i])) d.digits += text[i++];
    const bool hasInt = i > intStart;
    bool hasFrac = false;
    if (i < n && text[i] == '.') {
        size_t j = i + 1;
        while (j < n && isDigit(text[j])) d.digits += text[j++], --d.exponent;
        hasFrac = j > i + 1;
        // A point counts when there are digits on at least one side, so "5." and ".5" are numbers
        // and a lone "." is not.
        if (hasInt || hasFrac) i = j;
    }
    // Returns a fresh prefix so that a sign already read is dropped and end stays 0, the mark of
    // failure.
    if (!hasInt && !hasFrac) return DecimalPrefix{};

    if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        // An exponent letter without digits stays outside the prefix: "2e+" ends after the 2, so
        // its value is 2 but isDecimalNumber rejects it.
        if (j < n && isDigit(text[j])) {
            // Saturate: beyond a million the result is 0 or infinite anyway.
            long long e = 0;
            for (; j < n && isDigit(text[j]); ++j) e = std::min(e * 10 + (text[j] - '0'), 1000000LL);
            d.exponent += expNegative ? -e : e;
            i = j;
        }
    }
    d.end = i;
    return d;
}

}  // namespace

// The empty text needs its own test, since its end of 0 would equal its size. Leading blanks pass,
// trailing ones do not.
bool isDecimalNumber(std::string_view text) { return !text.empty() && scanDecimal(text).end == text.size(); }

// Rebuilds the number in a plain form that std::from_chars converts without regard to the locale,
// and puts the sign back at the end. "-0012.50d1" has digits "001250" and exponent -2 + 1 = -1,
// becomes "1250e-1", and gives -125.
double decimalValue(std::string_view text) {
    const DecimalPrefix d = scanDecimal(text);
    if (d.end == 0) return 0.0;
    const std::string& digits = d.digits;
    const long long exponent = d.exponent;
    const bool negative = d.negative;

    // Leading zeros must go before the digits are counted for the overflow decision below. A
    // mantissa of zeros alone skips the conversion, whatever its exponent.
    const size_t firstNonZero = digits.find_first_not_of('0');
    double magnitude = 0.0;
    if (firstNonZero != std::string::npos) {
        const std::string canonical = digits.substr(firstNonZero) + "e" + std::to_string(exponent);
        const auto result =
            std::from_chars(canonical.data(), canonical.data() + canonical.size(), magnitude, std::chars_format::scientific);
        // from_chars leaves magnitude unchanged when the result is out of range, so the value is
        // chosen here. "1e400" has 1 + 400 = 401 places and gives infinity; "1e-400" has -399 and
        // gives 0.
        if (result.ec == std::errc::result_out_of_range) {
            // The limits of a double lie far from 1, so the decimal magnitude tells overflow from underflow.
            const long long decimalPlaces = static_cast<long long>(digits.size() - firstNonZero) + exponent;
            magnitude = decimalPlaces > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    return negative ? -magnitude : magnitude;
}

// Built on first use rather than as globals, so that no other file's static initialisation can
// see them unbuilt; they never change afterwards.
const std::vector<Symbol>& builtinOperators() {
    static const std::vector<Symbol> operators = makeOperators();
    return operators;
}

const std::vector<Symbol>& exprOperators() {
    static const std::vector<Symbol> operators = makeExprOperators();
    return operators;
}

// Searches the 26 alone, so "sqrt" yields the Unset symbol. The reference stays valid for the rest
// of the program, as both possible sources are static.
const Symbol& builtinOperator(std::string_view name) {
    static const Symbol unset;
    for (const Symbol& s : builtinOperators())
        if (s.name == name) return s;
    return unset;
}

const Symbol& builtinPi() {
    static const Symbol pi = makePi();
    return pi;
}
const Symbol& builtinX() {
    static const Symbol x = variable(SymbolKind::VariableX, "x");
    return x;
}
const Symbol& builtinY() {
    static const Symbol y = variable(SymbolKind::VariableY, "y");
    return y;
}

}  // namespace Pellix
