// The infix converter on its own; tests/expression/px_polish_test.cpp runs it through the module.
#include <gtest/gtest.h>

#include <string>

#include "expression/polish_converter.h"
#include "polish_cases.h"

namespace Pellix {
namespace {

using Helpers::PolishConverter::infixToPolish;

using PolishCases::kUnvalid;

TEST(PolishConverter, Cases) {
    for (const auto& c : PolishCases::kConverted) EXPECT_EQ(infixToPolish(c.infix), c.polish) << c.infix;
}

// Each refusal is the fixed text kUnvalid, returned in place of a conversion.
TEST(PolishConverter, RefusedTexts) {
    for (const char* c : PolishCases::kRefused) EXPECT_EQ(infixToPolish(c), kUnvalid) << '"' << c << '"';
}

// Nesting is accepted up to kMaxNesting levels and refused from the next one on, however long the
// text.
TEST(PolishConverter, DeepNesting) {
    using Helpers::PolishConverter::kMaxNesting;
    auto nestedText = [](int depth, const std::string& core) {
        return std::string(depth, '(') + core + std::string(depth, ')');
    };
    EXPECT_EQ(infixToPolish(nestedText(kMaxNesting, "x")), "x ");
    // A function call takes one level too, so one parenthesis fewer reaches the same limit.
    EXPECT_EQ(infixToPolish(nestedText(kMaxNesting - 1, "sin(x)")), "x sin ");
    EXPECT_EQ(infixToPolish(nestedText(kMaxNesting + 1, "x")), kUnvalid);
    EXPECT_EQ(infixToPolish(nestedText(100000, "x")), kUnvalid);
    // Here nothing is ever closed, so the text is refused on two counts.
    EXPECT_EQ(infixToPolish(std::string(100000, '(')), kUnvalid);
    std::string calls;
    for (int i = 0; i < 100000; ++i) calls += "abs(";
    EXPECT_EQ(infixToPolish(calls + "x" + std::string(100000, ')')), kUnvalid);
}

// Length alone is not limited: the nesting limit must not count operands that stand side by side.
TEST(PolishConverter, LongFlatExpressions) {
    // 100,000 operands in one sum are a loop, not a descent.
    std::string infix = "x";
    // Sums group from the left, so each added "+1" appends exactly "1 + " to the expected text.
    std::string polish = "x ";
    for (int i = 1; i < 100000; ++i) {
        infix += "+1";
        polish += "1 + ";
    }
    EXPECT_EQ(infixToPolish(infix), polish);
}

}  // namespace
}  // namespace Pellix
