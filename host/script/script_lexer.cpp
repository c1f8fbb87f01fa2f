/*
 * Splits script text into tokens in one pass from left to right. The main loop chooses a scanner
 * by the current character, and the scanner consumes its characters through advance(), which moves
 * the index, line and column together so that positions stay right. Numbers are converted and
 * checked for range here, while signs stay separate symbols. The list ends with an end of line and
 * an end of script, so the parser can treat a last line without a newline like the others. The
 * first error throws and no partial list is returned.
 */
#include "host/script/script_lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "host/script/script_error.h"

namespace PellixHost {

namespace {

// The casts in these three tests keep bytes above 0x7F from reaching the ctype functions as
// negative values, which is undefined.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Holds references to the text and the source name, so both must outlive it.
class Lexer {
public:
    Lexer(const std::string& text, const std::string& name) : s_(text), name_(name) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r') { advance(); continue; }
            // Stops before the newline, which still has to produce the token that ends the
            // statement.
            if (c == '#') { while (i_ < s_.size() && s_[i_] != '\n') advance(); continue; }
            // When this is true the joined text has been consumed. When false nothing has moved,
            // and the backslash falls through to the error at the end of the loop.
            if (c == '\\' && continuesLine()) continue;
            if (c == '\n') {
                out.push_back(make(TokenKind::EndOfLine, "", pos()));
                advance();
                continue;
            }
            if (isIdentStart(c)) { out.push_back(identifier()); continue; }
            // Must come before the decimal case, which would read `0xFF` as 0 and then complain
            // about the x. A `0x` with no hex digit after it does go there, while a lone `$` is
            // reported by hexNumber().
            if (c == '$' || (c == '0' && i_ + 2 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X') &&
                             std::isxdigit(static_cast<unsigned char>(s_[i_ + 2])))) {
                out.push_back(hexNumber());
                continue;
            }
            if (isDigit(c)) { out.push_back(number()); continue; }
            if (c == '"') { out.push_back(string()); continue; }
            // `-5` becomes a symbol and an integer, and `.5` a dot and an integer: a number has to
            // start with a digit.
            if (std::string("=(),.+-*/").find(c) != std::string::npos) {
                out.push_back(make(TokenKind::Symbol, std::string(1, c), pos()));
                advance();
                continue;
            }
            throw ScriptError(name_, pos(), "unexpected character " + printable(c));
        }
        // Text that already ends in a newline now has two ends of line in a row, which the parser
        // skips like a blank line.
        out.push_back(make(TokenKind::EndOfLine, "", pos()));
        out.push_back(make(TokenKind::EndOfScript, "", pos()));
        return out;
    }

private:
    SourcePos pos() const { return {line_, column_}; }
    // Needs i_ to be inside the text. Columns count bytes, so a tab is one column and a two-byte
    // UTF-8 character is two.
    void advance() {
        if (s_[i_] == '\n') { ++line_; column_ = 1; } else { ++column_; }
        ++i_;
    }
    static Token make(TokenKind kind, std::string text, SourcePos p) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        t.pos = p;
        return t;
    }
    // Bytes that cannot be shown are written as two hex digits, high half first, so 0xC3 reads as
    // byte 0xc3.
    static std::string printable(char c) {
        if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
        static const char* hex = "0123456789abcdef";
        const unsigned char u = static_cast<unsigned char>(c);
        return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
    }

    // A backslash followed by nothing but blanks (or a comment) up to the end of the line joins
    // the next line to this one.
    bool continuesLine() {
        // Looks ahead with j alone, so that a backslash followed by other text leaves the position
        // untouched.
        size_t j = i_ + 1;
        while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\r')) ++j;
        if (j < s_.size() && s_[j] == '#') while (j < s_.size() && s_[j] != '\n') ++j;
        if (j < s_.size() && s_[j] != '\n') return false;
        while (i_ < j) advance();
        // No newline is produced as a token, which is what joins the lines. At the end of the text
        // there is none to skip.
        if (i_ < s_.size()) advance();  // the newline itself
        return true;
    }

    Token identifier() {
        const SourcePos p = pos();
        const size_t start = i_;
        while (i_ < s_.size() && isIdentChar(s_[i_])) advance();
        return make(TokenKind::Identifier, s_.substr(start, i_ - start), p);
    }

    Token number() {
        const SourcePos p = pos();
        const size_t start = i_;
        bool real = false;
        while (i_ < s_.size() && isDigit(s_[i_])) advance();
        // The dot belongs to the number only when a digit follows. In `12.f()` it is left for the
        // parser as a method call on 12.
        if (i_ + 1 < s_.size() && s_[i_] == '.' && isDigit(s_[i_ + 1])) {
            real = true;
            advance();
            while (i_ < s_.size() && isDigit(s_[i_])) advance();
        }
        // An exponent counts only with at least one digit: `2e3` and `2e+3` are reals, while in
        // `2e` the e stays behind and is refused below.
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && isDigit(s_[j])) {
                real = true;
                while (i_ < j) advance();
                while (i_ < s_.size() && isDigit(s_[i_])) advance();
            }
        }
        const std::string text = s_.substr(start, i_ - start);
        // Without this, `10px` would split into a number and a name, and the error would come
        // later and be less clear.
        if (i_ < s_.size() && isIdentStart(s_[i_]))
            throw ScriptError(name_, pos(), "expected a digit or the end of the number " + text + ", found " +
                                                printable(s_[i_]));
        Token t = make(real ? TokenKind::Real : TokenKind::Integer, text, p);
        // The conversion functions set errno on failure but do not clear it on success, so an old
        // value would look like an error.
        errno = 0;
        if (real) {
            t.realValue = std::strtod(text.c_str(), nullptr);
            if (errno == ERANGE) throw ScriptError(name_, p, "the number " + text + " is out of range");
        } else {
            const long long v = std::strtoll(text.c_str(), nullptr, 10);
            // ERANGE covers values too long even for long long. As the sign is a separate token,
            // 2147483648 is refused even after a minus.
            if (errno == ERANGE || v > std::numeric_limits<int>::max())
                throw ScriptError(name_, p, "the integer " + text + " does not fit in 32 bits (at most 2147483647)");
            t.intValue = static_cast<int>(v);
        }
        return t;
    }

    // $FF8000 or 0xFF8000: an integer in hexadecimal, as colours are written.
    Token hexNumber() {
        const SourcePos p = pos();
        const size_t start = i_;
        const size_t prefix = s_[i_] == '$' ? 1 : 2;
        for (size_t k = 0; k < prefix; ++k) advance();
        const size_t digits = i_;
        while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) advance();
        const std::string text = s_.substr(start, i_ - start);
        // Only `$` can lead here with no digits, because run() has already seen a hex digit after
        // `0x`.
        if (i_ == digits) throw ScriptError(name_, p, "expected hexadecimal digits after '$'");
        if (i_ < s_.size() && isIdentChar(s_[i_]))
            throw ScriptError(name_, pos(), "expected a hexadecimal digit or the end of the number " + text + ", found " +
                                                printable(s_[i_]));
        Token t = make(TokenKind::Integer, text, p);
        errno = 0;
        // Converts the digits without their prefix. `$80000000` is 2147483648 and is refused, not
        // wrapped to a negative int.
        const long long v = std::strtoll(s_.substr(digits, i_ - digits).c_str(), nullptr, 16);
        if (errno == ERANGE || v > std::numeric_limits<int>::max())
            throw ScriptError(name_, p, "the integer " + text + " does not fit in 32 bits (at most $7FFFFFFF)");
        t.intValue = static_cast<int>(v);
        return t;
    }

    // Three quotes are tested first, since they would otherwise read as an empty string and a new
    // opening quote. Neither form has escapes: a backslash stands for itself. Errors point at the
    // opening quote.
    Token string() {
        const SourcePos p = pos();
        // """...""" holds anything up to the next three quotes: quotes and newlines included.
        if (s_.compare(i_, 3, "\"\"\"") == 0) {
            for (int k = 0; k < 3; ++k) advance();
            const size_t start = i_;
            // The index is not set straight to `end`: walking there with advance() keeps the line
            // count right across newlines in the string.
            const size_t end = s_.find("\"\"\"", i_);
            if (end == std::string::npos)
                throw ScriptError(name_, p, "unterminated string: expected '\"\"\"' before the end of the script");
            while (i_ < end) advance();
            Token t = make(TokenKind::String, s_.substr(start, end - start), p);
            for (int k = 0; k < 3; ++k) advance();
            return t;
        }
        advance();
        const size_t start = i_;
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\n') advance();
        if (i_ >= s_.size() || s_[i_] != '"')
            throw ScriptError(name_, p, "unterminated string: expected '\"' before the end of the line");
        Token t = make(TokenKind::String, s_.substr(start, i_ - start), p);
        advance();
        return t;
    }

    // References to the caller's strings, not copies. They stay valid because tokenizeScript()
    // finishes with the lexer before it returns.
    const std::string& s_;
    const std::string& name_;
    size_t i_ = 0;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

std::vector<Token> tokenizeScript(const std::string& text, const std::string& sourceName) {
    return Lexer(text, sourceName).run();
}

// Numbers are shown as they were written, so `0xFF` appears in a message as 0xFF and not as 255.
std::string describeToken(const Token& t) {
    switch (t.kind) {
        case TokenKind::Identifier: return "'" + t.text + "'";
        case TokenKind::Integer:
        case TokenKind::Real: return "the number " + t.text;
        case TokenKind::String: return "the string \"" + t.text + "\"";
        case TokenKind::Symbol: return "'" + t.text + "'";
        case TokenKind::EndOfLine: return "the end of the line";
        case TokenKind::EndOfScript: return "the end of the script";
    }
    return "?";
}

}  // namespace PellixHost
