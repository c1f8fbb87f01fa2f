/*
 * Builds a script's syntax tree from its tokens by recursive descent, one statement per line. Each
 * level of precedence calls the next tighter one: sums, products, signs, method calls, then
 * literals, names and parentheses. They share one token index, and each method leaves it just past
 * what it has consumed. Nodes with children pass through sized(), which records and limits their
 * depth. The first mismatch throws a ScriptError, so a returned Script is complete.
 */
#include "host/script/script_parser.h"

#include <algorithm>
#include <cctype>

#include "host/script/script_error.h"

namespace PellixHost {

namespace {

class Parser {
public:
    Parser(std::vector<Token> tokens, const std::string& name) : t_(std::move(tokens)), name_(name) {}

    Script run() {
        Script script;
        script.sourceName = name_;
        while (peek().kind != TokenKind::EndOfScript) {
            // Blank lines and lines holding only a comment arrive as a bare end of line and make
            // no statement.
            if (peek().kind == TokenKind::EndOfLine) { ++i_; continue; }
            script.statements.push_back(statement());
            // Keeps two statements off one line: `a = 1 b = 2` fails at b.
            if (peek().kind != TokenKind::EndOfLine)
                fail(peek(), "expected the end of the line after the statement");
            ++i_;
        }
        return script;
    }

private:
    // Past the end this gives the last token again, the end of script, so callers may look ahead
    // freely. The token list must not be empty.
    const Token& peek(size_t ahead = 0) const {
        const size_t k = i_ + ahead;
        return k < t_.size() ? t_[k] : t_.back();
    }
    bool isSymbol(const Token& t, char c) const { return t.kind == TokenKind::Symbol && t.text[0] == c; }
    [[noreturn]] void fail(const Token& at, const std::string& expected) const {
        throw ScriptError(name_, at.pos, expected + ", found " + describeToken(at));
    }
    void expectSymbol(char c, const std::string& context) {
        if (!isSymbol(peek(), c)) fail(peek(), "expected '" + std::string(1, c) + "' " + context);
        ++i_;
    }

    Statement statement() {
        Statement s;
        s.pos = peek().pos;
        // Two tokens decide it: a name followed by '=' is an assignment, anything else a bare
        // expression. The same test finds named arguments in arguments().
        if (peek().kind == TokenKind::Identifier && isSymbol(peek(1), '=')) {
            s.assignTo = peek().text;
            i_ += 2;
        }
        s.value = expression();
        return s;
    }

    // Records the depth of e from its children, refusing trees too deep to evaluate safely.
    ExprPtr sized(ExprPtr e) {
        // Children must already be in place. A leaf has depth 1, so `1 + 2` has 2 and `1 + 2 + 3`
        // has 3. A long sum therefore deepens the tree without nesting the parser, which is why
        // this limit is needed besides the one in unary().
        int below = 0;
        if (e->lhs) below = std::max(below, e->lhs->depth);
        if (e->rhs) below = std::max(below, e->rhs->depth);
        for (const CallArg& a : e->args) below = std::max(below, a.value->depth);
        e->depth = below + 1;
        if (e->depth > kMaxExpressionDepth)
            throw ScriptError(name_, e->pos, "the expression is nested too deeply (more than " +
                                                 std::to_string(kMaxExpressionDepth) + " levels)");
        return e;
    }

    // `pos` is the operator's position, so an error such as a division by zero points at the
    // operator and not at the left operand.
    ExprPtr binary(char op, ExprPtr lhs, ExprPtr rhs, SourcePos pos) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->pos = pos;
        e->text = std::string(1, op);
        e->lhs = std::move(lhs);
        e->rhs = std::move(rhs);
        return sized(std::move(e));
    }

    // The loop makes each result the left operand of the next operator: `10 - 4 - 3` is (10 - 4) -
    // 3 = 3. Recursing on the right would give 9.
    ExprPtr expression() {
        ExprPtr e = term();
        while (isSymbol(peek(), '+') || isSymbol(peek(), '-')) {
            const Token op = t_[i_++];
            e = binary(op.text[0], std::move(e), term(), op.pos);
        }
        return e;
    }

    // Operands come from unary(), so `2 * -3` needs no parentheses.
    ExprPtr term() {
        ExprPtr e = unary();
        while (isSymbol(peek(), '*') || isSymbol(peek(), '/')) {
            const Token op = t_[i_++];
            e = binary(op.text[0], std::move(e), unary(), op.pos);
        }
        return e;
    }

    // Every nesting (parentheses, arguments, signs) passes here, so this bounds the parser's
    // own recursion too.
    ExprPtr unary() {
        // The destructor lowers the count on each way out, exceptions included, so that operands
        // side by side do not add up as nesting.
        struct Nesting {
            int& depth;
            explicit Nesting(int& d) : depth(++d) {}
            ~Nesting() { --depth; }
        } nesting(nesting_);
        // The outermost operand is level 1, so 499 parentheses around a number pass and 500 do
        // not. Parentheses leave no node in the tree, so sized() would not notice them.
        if (nesting_ > kMaxExpressionDepth)
            throw ScriptError(name_, peek().pos, "the expression is nested too deeply (more than " +
                                                     std::to_string(kMaxExpressionDepth) + " levels)");
        // The operand is another unary, so `--1` works. A method call binds tighter than the sign:
        // `-a.f()` negates what f returns.
        if (isSymbol(peek(), '-')) {
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Negate;
            e->pos = t_[i_++].pos;
            e->lhs = unary();
            return sized(std::move(e));
        }
        return postfix();
    }

    // Each turn wraps what was read so far as the first argument of the next call: `a.f(1).g`
    // becomes g(f(a, 1)). The call takes the position of the function name, not of the receiver.
    ExprPtr postfix() {
        ExprPtr e = primary();
        while (isSymbol(peek(), '.')) {
            ++i_;
            if (peek().kind != TokenKind::Identifier) fail(peek(), "expected a function name after '.'");
            auto call = std::make_unique<Expr>();
            call->kind = Expr::Kind::Call;
            call->pos = peek().pos;
            call->text = t_[i_++].text;
            call->explicitArgs = true;
            CallArg self;
            self.value = std::move(e);
            call->args.push_back(std::move(self));
            // The parentheses are optional after a dot, and `a.f` means the same as `a.f()`.
            if (isSymbol(peek(), '(')) arguments(*call);
            e = sized(std::move(call));
        }
        return e;
    }

    // Appends to the arguments already there, so the receiver of a method call stays first.
    // Whether a positional argument follows a named one is left to the evaluator.
    void arguments(Expr& call) {
        expectSymbol('(', "to open the arguments of " + call.text);
        if (isSymbol(peek(), ')')) { ++i_; return; }
        while (true) {
            CallArg a;
            if (peek().kind == TokenKind::Identifier && isSymbol(peek(1), '=')) {
                a.name = peek().text;
                a.namePos = peek().pos;
                i_ += 2;
            }
            // Catches `f(,1)`, `f(1,)` and `f(x=)` before expression() would, so that the message
            // can name the function or argument.
            if (isSymbol(peek(), ',') || isSymbol(peek(), ')'))
                fail(peek(), a.name.empty() ? "expected an argument of " + call.text
                                            : "expected a value for the argument '" + a.name + "' of " + call.text);
            a.value = expression();
            call.args.push_back(std::move(a));
            if (isSymbol(peek(), ',')) { ++i_; continue; }
            if (isSymbol(peek(), ')')) { ++i_; return; }
            fail(peek(), "expected ',' or ')' in the arguments of " + call.text);
        }
    }

    ExprPtr primary() {
        // This reference stays good through the nested calls below because the token list does not
        // change during parsing.
        const Token& t = peek();
        auto e = std::make_unique<Expr>();
        e->pos = t.pos;
        switch (t.kind) {
            case TokenKind::Integer:
                e->kind = Expr::Kind::Int;
                e->intValue = t.intValue;
                ++i_;
                return e;
            case TokenKind::Real:
                e->kind = Expr::Kind::Real;
                e->realValue = t.realValue;
                ++i_;
                return e;
            case TokenKind::String:
                e->kind = Expr::Kind::String;
                e->text = t.text;
                ++i_;
                return e;
            case TokenKind::Identifier: {
                std::string lower;
                for (char c : t.text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // Tested before names, in any mix of case, so these words in an expression are
                // values and are not looked up.
                if (lower == "true" || lower == "false") {
                    e->kind = Expr::Kind::Bool;
                    e->boolValue = lower == "true";
                    ++i_;
                    return e;
                }
                e->text = t.text;
                ++i_;
                // With parentheses it is a call even if a variable has that name. Without them it
                // stays a Name, and the evaluator decides between variable and function.
                if (isSymbol(peek(), '(')) {
                    e->kind = Expr::Kind::Call;
                    e->explicitArgs = true;
                    arguments(*e);
                    return sized(std::move(e));
                } else {
                    e->kind = Expr::Kind::Name;
                }
                return e;
            }
            case TokenKind::Symbol:
                if (t.text[0] == '(') {
                    ++i_;
                    // The inner expression is returned as it is, with its own position, and the
                    // node made above is dropped.
                    ExprPtr inner = expression();
                    expectSymbol(')', "to close the parenthesis");
                    return inner;
                }
                break;
            default:
                break;
        }
        // Reached for any other symbol and for the end of a line, so `x =` reports that it found
        // the end of the line.
        fail(t, "expected an expression (a number, a string, a name or a call)");
    }

    std::vector<Token> t_;
    const std::string& name_;
    size_t i_ = 0;
    int nesting_ = 0;
};

}  // namespace

Script parseScript(const std::string& text, const std::string& sourceName) {
    return Parser(tokenizeScript(text, sourceName), sourceName).run();
}

}  // namespace PellixHost
