// The syntax tree of a script and the parser that builds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/script/script_lexer.h"

namespace PellixHost {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct CallArg {
    std::string name;  // empty for a positional argument
    SourcePos namePos;
    ExprPtr value;
};

struct Expr {
    enum class Kind { Int, Real, String, Bool, Name, Call, Negate, Binary };
    Kind kind = Kind::Int;
    SourcePos pos;
    int intValue = 0;
    double realValue = 0.0;
    bool boolValue = false;
    std::string text;            // string literal, name, function name, or the operator
    std::vector<CallArg> args;   // Call: for `a.f(...)` the first positional is `a`
    bool explicitArgs = false;   // Call: written with parentheses or as a method
    ExprPtr lhs, rhs;            // Negate (lhs), Binary
    int depth = 1;               // of the tree below, bounded so that evaluation cannot exhaust the stack
};

// Deeper expressions are refused: evaluating and destroying the tree are recursive.
constexpr int kMaxExpressionDepth = 500;

struct Statement {
    SourcePos pos;
    std::string assignTo;  // empty for a bare expression
    ExprPtr value;
};

struct Script {
    std::string sourceName;
    std::vector<Statement> statements;
};

// Throws ScriptError with line, column and what was expected.
Script parseScript(const std::string& text, const std::string& sourceName);

}  // namespace PellixHost
