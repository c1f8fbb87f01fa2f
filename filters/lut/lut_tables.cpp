#include "filters/lut/lut_tables.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "expression/polish.h"
#include "filters/lut/table_cache.h"
#include "expression/polish_converter.h"
#include "framework/warnings.h"

namespace Pellix {
namespace {

const char* const kPlaneParams[3] = {"yExpr", "uExpr", "vExpr"};
const char* const kPlaneNames[3] = {"Y", "U", "V"};

// Long generated expressions are cut in the message.
std::string quoted(const std::string& text) {
    constexpr size_t kShown = 60;
    return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

// The parameter a plane's expression came from: "yExpr", or "expr (for plane Y)".
std::string sourceOf(const ParamValues& params, int plane) {
    return params.get(kPlaneParams[plane]).given ? std::string(kPlaneParams[plane])
                                                 : std::string("expr (for plane ") + kPlaneNames[plane] + ")";
}

std::string incompleteMessage(const char* filterName, const ParamValues& params, int plane,
                              const PolishExpression& expression) {
    return std::string(filterName) + " : " + sourceOf(params, plane) + " " + quoted(planeExpressionText(params, plane)) +
           (expression.tokens.empty() ? " is empty" : " runs out of operands") + ", so it has no value";
}

// px_polish's answer to an infix text it could not read. As polish those two words would be two
// numbers, the last of them 0, and the filter would quietly give a black plane.
std::string unreadInfixMessage(const char* filterName, const ParamValues& params, int plane) {
    return std::string(filterName) + " : " + sourceOf(params, plane) + " is \"" +
           Helpers::PolishConverter::kUnvalidExpression + "\": px_polish could not read its infix text";
}

// The parameter a text came from, for a warning about the text alone: planes that share it share
// the warning.
std::string parameterOf(const ParamValues& params, int plane) {
    return params.get(kPlaneParams[plane]).given ? kPlaneParams[plane] : "expr";
}

// A word that is no number, operator or variable counts as the number its leading digits make
// (0 without any), as scripts may rely on; but it is most often a typo ("x 2 **" is black), and is
// said once.
void warnOfUnknownWords(const char* filterName, const std::string& parameter, const std::string& text,
                        const PolishParser& parser) {
    std::vector<const Symbol*> unknown;
    for (const Symbol& word : parser.tokens()) {
        if (word.kind != SymbolKind::Number || isDecimalNumber(word.name) ||
            parser.findSymbol(word.name).kind != SymbolKind::Unset)
            continue;
        bool seen = false;
        for (const Symbol* u : unknown) seen = seen || u->name == word.name;
        if (!seen) unknown.push_back(&word);
    }
    if (unknown.empty()) return;
    std::string list, values;
    for (size_t i = 0; i < unknown.size(); ++i) {
        const char* separator = i == 0 ? "" : i + 1 == unknown.size() ? " and " : ", ";
        char value[32];
        std::snprintf(value, sizeof value, "%g", unknown[i]->value);
        list += separator + quoted(unknown[i]->name);
        values += separator + std::string(value);
    }
    const bool one = unknown.size() == 1;
    warn(std::string(filterName) + " : " + parameter + " " + quoted(text) + ": " + (one ? "the word " : "the words ") +
         list + (one ? " is not a number, an operator or a variable, and counts as "
                     : " are not numbers, operators or variables, and count as ") +
         values);
}

// Entry x * 256 + y. An expression that reads only one variable, as the default "x" does, is
// evaluated 256 times and its values spread over the table.
void fillTwoDimensional(PolishExpression& expression, uint8_t* table) {
    if (!expression.reads(SymbolKind::VariableY)) {
        for (int x = 0; x < 256; ++x) std::memset(table + x * 256, expression.tableValue(x, 0.0), 256);
    } else if (!expression.reads(SymbolKind::VariableX)) {
        for (int y = 0; y < 256; ++y) table[y] = expression.tableValue(0.0, y);
        for (int x = 1; x < 256; ++x) std::memcpy(table + x * 256, table, 256);
    } else {
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y) table[x * 256 + y] = expression.tableValue(x, y);
    }
}

}  // namespace

std::string planeExpressionText(const ParamValues& params, int plane) {
    const ParamValue own = params.get(kPlaneParams[plane]);
    return own.given ? own.text : params.get("expr").text;
}

std::string buildPlaneTables(const char* filterName, const ParamValues& params, bool twoDimensional,
                             uint8_t* const tables[3]) {
    PolishParser parser = makeDefaultParser();
    parser.addSymbol(builtinX());
    if (twoDimensional) parser.addSymbol(builtinY());
    parser.addSymbol(builtinPi());

    const size_t size = twoDimensional ? 65536 : 256;
    std::string texts[3];
    for (int plane = 0; plane < 3; ++plane) {
        texts[plane] = planeExpressionText(params, plane);
        if (texts[plane] == Helpers::PolishConverter::kUnvalidExpression)
            return unreadInfixMessage(filterName, params, plane);
        // Planes usually share one expression; its table is evaluated once.
        bool shared = false;
        for (int earlier = 0; earlier < plane && !shared; ++earlier)
            if (texts[earlier] == texts[plane]) {
                std::memcpy(tables[plane], tables[earlier], size);
                shared = true;
            }
        if (shared) continue;
        const std::vector<Symbol>& words = parser.tokenize(texts[plane], " ");
        warnOfUnknownWords(filterName, parameterOf(params, plane), texts[plane], parser);
        if (findTable(texts[plane], size, tables[plane])) continue;

        PolishExpression expression(words);
        if (!expression.complete()) return incompleteMessage(filterName, params, plane, expression);
        if (twoDimensional)
            fillTwoDimensional(expression, tables[plane]);
        else
            for (int v = 0; v < 256; ++v) tables[plane][v] = expression.tableValue(v, 0.0);
        keepTable(texts[plane], size, tables[plane]);
    }
    return {};
}

}  // namespace Pellix
