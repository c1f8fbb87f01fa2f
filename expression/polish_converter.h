// Conversion of infix expressions ('x*2+1') into the polish text the lookup-table filters take
// ('x 2 * 1 + ').
#pragma once

#include <string>

namespace Pellix {
namespace Helpers {
namespace PolishConverter {

// The result for a text that is not an expression. Scripts may test for it, and the lookup-table
// filters refuse it as an expression.
inline constexpr const char* kUnvalidExpression = "unvalid expression";

// The grammar of the infix language; defined with its rules in polish_converter.cpp.
struct Syntax;

// The polish text of a whole infix expression, every word followed by one space, or
// "unvalid expression" when the text is not an expression in full. Never throws.
std::string infixToPolish(const std::string& infix);

// Parentheses (of groups and of function calls) nested deeper than this are refused: the parser
// descends through every rule once per level, about 1 KB of stack per level in an optimised
// build and ten times that under the address sanitizer, so this keeps well inside any thread's
// stack while no written expression comes near it.
inline constexpr int kMaxNesting = 256;

}  // namespace PolishConverter
}  // namespace Helpers
}  // namespace Pellix
