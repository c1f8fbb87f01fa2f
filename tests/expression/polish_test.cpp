// The arithmetic of the built-in words and the evaluation of polish expressions, checked on
// the raw value of each expression (before it becomes a table byte).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "expression/polish.h"

namespace Pellix {
namespace {

// The default dictionary has no x, y or pi, so they are added here; without them those words would
// be read as numbers.
PolishParser tableParser() {
    PolishParser p = makeDefaultParser();
    p.addSymbol(builtinX());
    p.addSymbol(builtinY());
    p.addSymbol(builtinPi());
    return p;
}

// Evaluation runs backwards from the cursor, which therefore starts one past the last word. Only
// the expression ending there counts: "5 x" gives x, and the 5 is left over.
double evaluateText(const std::string& text, double x = 0, double y = 0) {
    PolishParser p = tableParser();
    PolishExpression e(p.tokenize(text, " "));
    e.x = x;
    e.y = y;
    e.cursor = static_cast<int32_t>(e.tokens.size());
    return e.evaluate();
}

// A std::string, so that the case texts can be joined to it with +.
const std::string kXor = kExclusiveOrName;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ValueCase {
    std::string text;
    double expected;
};

// Comparisons and logic give 1 or -1, and an operand counts as true only above zero, so "0 5 9 ?"
// picks 9. For % both operands get 0.5 added and are then truncated: -7.6 becomes -7, whose
// remainder by 3 is -1, and in "7 -2 %" the divisor becomes -1. Unknown words such as X and sqrt
// are numbers worth 0. A tab does not separate, so "3\tx" is one word, read as 3.
TEST(PolishValue, OperatorsAndFunctions) {
    const ValueCase cases[] = {
        {"3 2 -", 1},         {"3 2 /", 1.5},        {"2 3 ^", 8},          {"0 0 ^", 1},
        {"2 3 <", 1},         {"3 2 <", -1},         {"2 2 <=", 1},         {"2 2 >=", 1},
        {"3 2 >", 1},         {"2 2 ==", 1},         {"2 3 ==", -1},        {"2 3 !=", 1},
        {"2.5 2 %", 1},       {"-7.6 3 %", -1},      {"7 -2 %", 0},         {"-3 2 %", 0},
        {"2.4 2 %", 0},       {"7 3 %", 1},          {"-2.5 3 %", -2},
        {"0 5 9 ?", 9},       {"-1 5 9 ?", 9},       {"0.5 5 9 ?", 5},
        {"1 -1 " + kXor, 1},  {"1 1 " + kXor, -1},   {"-1 -1 " + kXor, -1}, {"0 1 " + kXor, 1},
        {"1 0 &!", 1},        {"1 1 &!", -1},        {"1 1 &", 1},          {"1 0 &", -1},
        {"0 1 |", 1},         {"0 0 |", -1},
        {"1 0 /", kInf},      {"-1 0 /", -kInf},     {"0 log", -kInf},      {"-3 abs", 3},
        {"0 cos", 1},         {"0 sin", 0},          {"0 tan", 0},          {"0 exp", 1},
        {"1 atan", std::atan(1.0)}, {"0.5 acos", std::acos(0.5)}, {"0.5 asin", std::asin(0.5)},
        {"pi", 3.1415927},    {"x pi *", 3.1415927 * 4},
        {"5 x", 4},           {"x 1 2 +", 3},        {"+ 5 x", 4},          {"x -1 +", 3},
        {"x   2  +", 6},      {"x 2 + ", 6},         {"  x 2 +", 6},
        {"X", 0},             {"sqrt", 0},           {"1e2", 100},          {"x\t2", 0},          {"3\tx", 3},
        {"y", 7},             {"x y -", -3},
    };
    for (const ValueCase& c : cases) EXPECT_DOUBLE_EQ(evaluateText(c.text, 4, 7), c.expected) << c.text;
}

TEST(PolishValue, NaNResults) {
    const char* cases[] = {
        "0 0 /", "-8 0.5 ^", "2 acos", "-2 asin", "-1 log",
        // The remainder by a rounded zero, INT32_MIN rem -1 and operands beyond 32 bits.
        "5 0 %", "5 -1 %", "5 0.4 %", "5 -1.4 %", "-2147483648.5 -2 %", "1e10 3 %", "3 -1e10 %", "0 0 / 3 %",
    };
    for (const char* c : cases) EXPECT_TRUE(std::isnan(evaluateText(c))) << c;
    // NaN makes every ordered comparison false.
    EXPECT_EQ(evaluateText("0 0 / 1 !="), 1);
    EXPECT_EQ(evaluateText("0 0 / 1 &!"), -1);
    // NaN is not simply false here: "0 1" gives 1 for this operator, but NaN with 1 gives -1,
    // since NaN is neither above zero nor at most zero.
    EXPECT_EQ(evaluateText("0 0 / 1 " + kXor), -1);
    EXPECT_EQ(evaluateText("0 0 / 5 9 ?"), 9);
}

// The 32-bit limit applies after 0.5 is added: 2147483647.5 still truncates to 2147483647, while
// 2147483648.5 is out of range and gives NaN.
TEST(PolishValue, RemainderKeepsTheSignOfTheDividendAndItsRange) {
    EXPECT_EQ(evaluateText("2147483647 2 %"), 1);
    EXPECT_EQ(evaluateText("-2147483647 -2 %"), 0);  // -2147483646 rem -1
    EXPECT_EQ(evaluateText("-2147483647.5 -3 %"), -2147483647 % -2);
    EXPECT_EQ(evaluateText("2147483646.4 7 %"), 2147483646 % 7);
    EXPECT_TRUE(std::isnan(evaluateText("2147483647 1 + 7 %")));
}

TEST(PolishValue, PiIsTheShortDecimal) {
    EXPECT_EQ(builtinPi().apply(0, 0, 0), 3.1415927);
    EXPECT_NE(builtinPi().value, 3.141592653589793);
}

// tableValue turns an incomplete expression into 0, whereas evaluate gives NaN and leaves the
// cursor at 0, never below. Completeness concerns only the expression at the end: in "? 1 2 3 ?"
// the last operator has its three operands, and the first word is left over.
TEST(PolishValue, IncompleteExpressionsAreDetectedAndNeverReadBeforeTheFirstWord) {
    const char* incomplete[] = {"", "   ", "+", "1 +", "x ?", "1 2 ?", "cos", "1 2 + +"};
    PolishParser p = tableParser();
    for (const char* text : incomplete) {
        PolishExpression e(p.tokenize(text, " "));
        EXPECT_FALSE(e.complete()) << text;
        EXPECT_EQ(e.tableValue(10, 20), 0) << text;
        // evaluate starts from wherever the cursor stands, so it is put back at the end after the
        // tableValue call.
        e.cursor = static_cast<int32_t>(e.tokens.size());
        EXPECT_TRUE(std::isnan(e.evaluate())) << text;
        EXPECT_EQ(e.cursor, 0) << text;
    }
    const char* completeOnes[] = {"x", "1 2 +", "+ x", "? 1 2 3 ?"};
    for (const char* text : completeOnes) EXPECT_TRUE(PolishExpression(p.tokenize(text, " ")).complete()) << text;
}

// The six words hold two expressions. The first call takes "10 x *" and leaves the cursor at 3,
// just past "1 2 +", which the second call then evaluates.
TEST(PolishValue, EvaluateMovesTheCursorOverOneExpression) {
    PolishParser p = tableParser();
    PolishExpression e(p.tokenize("1 2 + 10 x *", " "));
    e.x = 3;
    e.cursor = 6;
    EXPECT_EQ(e.evaluate(), 30);
    EXPECT_EQ(e.cursor, 3);
    EXPECT_EQ(e.evaluate(), 3);
    EXPECT_EQ(e.cursor, 0);
}

// Values are rounded with halves going up and limited to 0 to 255, so 254.5 becomes 255 and 256
// does too. NaN gives 0, and so does a false comparison, whose value is -1.
TEST(PolishTable, BytesFromValues) {
    struct Case {
        const char* text;
        double x;
        int expected;
    };
    const Case cases[] = {
        {"254.5", 0, 255}, {"-0.2", 0, 0}, {"0 0 /", 0, 0}, {"1 0 /", 0, 255}, {"-1 0 /", 0, 0},
        {"0.49", 0, 0},    {"0.5", 0, 1},  {"x 2 *", 127, 254}, {"x 2 *", 128, 255}, {"x 128 >", 128, 0},
        {"x 128 >", 129, 1}, {"x 128 > 255 0 ?", 128, 0}, {"x 128 > 255 0 ?", 129, 255}, {"1000", 0, 255},
    };
    PolishParser p = tableParser();
    for (const Case& c : cases) {
        PolishExpression e(p.tokenize(c.text, " "));
        EXPECT_EQ(e.tableValue(c.x, 0), c.expected) << c.text << " at x=" << c.x;
    }
}

TEST(PolishParserTest, DictionaryAndTokens) {
    PolishParser p = makeDefaultParser();
    ASSERT_EQ(p.dictionary().size(), 26u);
    EXPECT_EQ(p.dictionary().front().name, "+");
    EXPECT_EQ(p.dictionary().back().name, "tan");
    EXPECT_EQ(p.findSymbol("x").kind, SymbolKind::Unset);
    EXPECT_EQ(p.findSymbol("pi").kind, SymbolKind::Unset);
    EXPECT_EQ(p.findSymbol("COS").kind, SymbolKind::Unset);
    EXPECT_EQ(p.findSymbol("cos").kind, SymbolKind::Function);
    EXPECT_EQ(p.findSymbol("?").arity, 3);
    EXPECT_EQ(p.findSymbol(kXor).kind, SymbolKind::BinaryOperator);
    // The UTF-8 spelling is the same operator under the name it was written with.
    const Symbol utf8 = p.findSymbol(kExclusiveOrUtf8);
    EXPECT_EQ(utf8.function, p.findSymbol(kXor).function);
    EXPECT_EQ(utf8.name, kExclusiveOrUtf8);
    EXPECT_EQ(p.findSymbol("\xC2").kind, SymbolKind::Unset);
    // The length is passed because a plain literal would end at the zero byte; the lookup must
    // compare whole strings, not stop at that byte.
    EXPECT_EQ(p.findSymbol(std::string("\xB0\0", 2)).kind, SymbolKind::Unset);

    // A word missing from the dictionary becomes a number: its leading digits give the value, and
    // its name keeps the whole text.
    const Symbol number = p.makeToken("12ab");
    EXPECT_EQ(number.kind, SymbolKind::Number);
    EXPECT_EQ(number.name, "12ab");
    EXPECT_EQ(number.value, 12);

    const auto& words = p.tokenize(",,a,,b,", ",");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].name, "a");
    EXPECT_EQ(words[1].name, "b");
    EXPECT_TRUE(p.tokenize(",,,", ",").empty());

    // The first entry of a name wins.
    Symbol seven = Symbol::number("7");
    seven.name = "x";
    p.addSymbol(seven);
    p.addSymbol(builtinX());
    EXPECT_EQ(p.findSymbol("x").kind, SymbolKind::Number);
}

// Reading stops at the first character that does not fit, and an exponent without digits is
// dropped, so "1e+" is 1. The letter d works like e. In the last case 1e330 alone would overflow,
// so the fraction's zeros must be counted against the exponent before scaling.
TEST(PolishParserTest, DecimalValues) {
    const ValueCase cases[] = {
        {"1.5", 1.5},   {"-2", -2},     {".5", 0.5},    {"5.", 5},      {"1e2", 100},     {"1d2", 100},
        {"1D-2", 0.01}, {"1E+2", 100},  {"12ab", 12},   {"0x10", 0},    {"X", 0},         {"+5", 5},
        {"1e", 1},      {"1e+", 1},     {".", 0},       {"-", 0},       {"-.5e1", -5},    {" \t\r\n7", 7},
        {"inf", 0},     {"nan", 0},     {"1e999", kInf}, {"-1e999", -kInf}, {"1e-999", 0}, {"1.5.5", 1.5},
        {"0.000000000000000000000000000001e330", 1e300},
    };
    for (const ValueCase& c : cases) EXPECT_DOUBLE_EQ(decimalValue(c.text), c.expected) << c.text;
}

TEST(PolishLimits, LongExpressionsNeitherRecurseNorSlowDown) {
    // 100,000 words, nested as deeply as a postfix text can be: "1 1 1 ... + + +".
    std::string deep;
    const int n = 50000;
    for (int i = 0; i < n; ++i) deep += "1 ";
    // One operator fewer than operands leaves a single value, the sum of 50,000 ones.
    for (int i = 1; i < n; ++i) deep += "+ ";
    PolishParser p = tableParser();
    PolishExpression e(p.tokenize(deep, " "));
    ASSERT_TRUE(e.complete());
    e.cursor = static_cast<int32_t>(e.tokens.size());
    EXPECT_EQ(e.evaluate(), n);

    // The other way round: every operator right after its operands, 100,000 words again.
    std::string chain = "x";
    for (int i = 1; i < n; ++i) chain += " 1 +";
    // The final 1 is a complete expression on its own, so the result is 1 for every x, and the
    // 99,999 words before it are left over.
    chain += " 1";
    PolishExpression flat(p.tokenize(chain, " "));
    EXPECT_EQ(flat.tokens.size(), 100000u);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(flat.tableValue(x, 0), 1);
}

}  // namespace
}  // namespace Pellix
