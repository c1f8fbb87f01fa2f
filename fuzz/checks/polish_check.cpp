// Polish expressions as the lookup-table filters use them: the text is split at blanks into words
// of a dictionary that knows x, y and pi, and the expression is evaluated into a one-input table
// and a sample of a two-input table. Besides memory errors this checks every word, every value
// and every table byte against the reference reading of the rules.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "expression/polish.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/reference.h"

namespace PellixFuzz {

using namespace Pellix;

namespace {

void checkWords(const std::string& text, const std::vector<Symbol>& words) {
    const std::vector<std::string> expected = referenceWords(text, " ");
    if (expected.size() != words.size())
        finding("%zu words, expected %zu", words.size(), expected.size());
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].name != expected[i]) finding("word %zu is '%s', expected '%s'", i, words[i].name.c_str(), expected[i].c_str());
        if (words[i].kind == SymbolKind::Number && words[i].name != "pi" &&
            !sameValue(words[i].value, referenceDecimal(words[i].name)))
            finding("word '%s' reads as %.17g, expected %.17g", words[i].name.c_str(), words[i].value,
                    referenceDecimal(words[i].name));
    }
}

uint8_t expectedByte(double v) {
    if (v < 0) return 0;
    if (v > 255) return 255;
    if (std::isnan(v)) return 0;
    return static_cast<uint8_t>(std::trunc(v + 0.5));
}

// The whole expression at (x, y), then each expression standing in front of it in turn, which
// moves the cursor the way the evaluator's own recursion does.
void checkEvaluation(PolishExpression& e, double x, double y, bool walkBack) {
    ReferenceEvaluator reference(e.tokens, x, y);
    const int n = static_cast<int>(e.tokens.size());
    const uint8_t byte = e.tableValue(x, y);
    const double whole = reference.evaluate(n);
    if (byte != expectedByte(whole)) finding("table byte at (%g, %g) is %d, expected %d", x, y, byte, expectedByte(whole));
    if (!walkBack) return;
    e.x = x;
    e.y = y;
    e.cursor = n;
    while (true) {
        const int from = e.cursor;
        const double got = e.evaluate();
        const double want = reference.evaluate(from);
        if (!sameValue(got, want))
            finding("value of the words before %d at (%g, %g) is %.17g, expected %.17g", from, x, y, got, want);
        if (e.cursor != reference.cursor())
            finding("cursor after the words before %d is %d, expected %d", from, e.cursor, reference.cursor());
        if (e.cursor == 0) return;
        if (e.cursor >= from) finding("the cursor did not move back from %d", from);
    }
}

}  // namespace

void checkPolish(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PolishParser parser = makeDefaultParser();
    parser.addSymbol(builtinX());
    parser.addSymbol(builtinY());
    parser.addSymbol(builtinPi());
    checkWords(text, parser.tokenize(text, " "));

    PolishExpression e(parser.tokens());
    // A one-input table, as px_lut builds it.
    for (int x = 0; x < 256; ++x) checkEvaluation(e, x, 0, x % 51 == 0);
    // A sample of a two-input table, as px_lutxy builds it, corners included.
    for (int y = 0; y < 256; y += 17)
        for (int x = 0; x < 256; x += 17) checkEvaluation(e, x, y, false);
    checkEvaluation(e, 255, 255, true);
}

}  // namespace PellixFuzz
