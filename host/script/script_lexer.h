// Tokens of the script language: one statement per line, `#` comments, `\` joining lines,
// strings in double quotes or, holding quotes and newlines, in three.
#pragma once

#include <string>
#include <vector>

namespace PellixHost {

struct SourcePos {
    int line = 1;
    int column = 1;
};

enum class TokenKind { Identifier, Integer, Real, String, Symbol, EndOfLine, EndOfScript };

struct Token {
    TokenKind kind = TokenKind::EndOfScript;
    std::string text;  // identifier or string contents, the literal as written, or the symbol
    int intValue = 0;
    double realValue = 0.0;
    SourcePos pos;
};

// Splits a script into tokens. `sourceName` prefixes every error ("name:line:column: ...").
// Throws ScriptError on a character that starts no token, an unterminated string or an integer
// that does not fit in 32 bits.
std::vector<Token> tokenizeScript(const std::string& text, const std::string& sourceName);

// How a token reads in an error message: 'x', "a string", end of line, ...
std::string describeToken(const Token& t);

}  // namespace PellixHost
