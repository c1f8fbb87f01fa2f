#include "filters/lut/lut_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "expression/expr_fixed_point.h"
#include "expression/polish.h"
#include "expression/polish_converter.h"
#include "filters/expr/expr_kernels.h"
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

// The time per sample, in ns, of a plane's compiled code on doubles and of a lookup in a table of
// two samples, as measured over 1920x1080 planes of two clips (docs/performance.md, Compiled
// expressions): the code's loads, conversions and store, each plain word, and each division or
// square root, which take the longest; the table's lookup by its best kernel at 8 bits (SSE4.1
// inserts, else the byte loop) and at 9 and 10 bits (AVX2 or AVX-512 gathers, else the loop),
// whose 2^18 and 2^20 entries live in the caches further out.
struct DoublesCost {
    double base, word, division;
};
DoublesCost doublesCost(ExprIsa isa) {
    switch (isa) {
        case ExprIsa::Avx512: return {0.19, 0.031, 0.155};
        case ExprIsa::Avx2: return {0.39, 0.061, 0.28};
        case ExprIsa::Sse41: return {0.53, 0.124, 0.36};
        case ExprIsa::Sse2: break;
    }
    return {0.69, 0.20, 0.26};
}
double tableCost(int bits, CpuFlags flags) {
    if (bits == 8) return (flags & CpuSSE41) ? 0.32 : 0.93;
    const bool gathers = flags & (CpuAVX2 | CpuAVX512);
    if (bits == 9) return gathers ? 0.45 : 0.95;
    return gathers ? 0.50 : 1.0;
}

// Whether the program's code on doubles is faster than a table of two samples.
bool doublesBeatTable(const ExprProgram& p, const CompiledExpr& code, int bits, CpuFlags flags) {
    if (p.has(ExprOp::Call)) return false;
    const DoublesCost cost = doublesCost(code.isa());
    double estimate = cost.base;
    for (size_t i = 0; i < p.code.size(); ++i) {
        const ExprOp op = p.code[i].op;
        if (op == ExprOp::Value || op == ExprOp::Load) continue;
        // Division by a number that is a power of two is a multiplication.
        const bool heavy = op == ExprOp::Sqrt || (op == ExprOp::Div && !(i > 0 && p.code[i - 1].op == ExprOp::Value));
        estimate += heavy ? cost.division : cost.word;
    }
    return estimate < tableCost(bits, flags);
}

// Entry v of a table of one sample (x, or y for px_lutxy's SecondOnly) for v = 0..max, and at
// depth the extra entry after the last.
TableBytes oneSampleTable(PolishExpression& e, int bits, bool ofY) {
    const int32_t max = sampleMax(bits);
    const size_t entries = size_t(1) << bits;
    if (bits == 8) {
        auto table = std::make_shared<std::vector<uint8_t>>(entries);
        for (int v = 0; v < 256; ++v) (*table)[v] = e.tableValue(ofY ? 0 : v, ofY ? v : 0);
        return table;
    }
    auto table = std::make_shared<std::vector<uint8_t>>((entries + 1) * 2);
    uint16_t* t = reinterpret_cast<uint16_t*>(table->data());
    for (int32_t v = 0; v <= max; ++v) t[v] = e.sampleValue(ofY ? 0 : v, ofY ? v : 0, max);
    t[entries] = t[max];
    return table;
}

// Entry (x << bits) | y of a table of two samples. At 8 bits through the polish evaluator, as the
// tables always were; deeper, 2^18 or 2^20 entries, through the program's fastest row kernel
// (which gives the same values) row by row: the first clip's row all x, the second's 0..max.
TableBytes twoSampleTable(PolishExpression& e, const PlaneLookup& lookup, int bits, CpuFlags flags) {
    const size_t side = size_t(1) << bits;
    if (bits == 8) {
        auto table = std::make_shared<std::vector<uint8_t>>(65536);
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y) (*table)[x * 256 + y] = e.tableValue(x, y);
        return table;
    }
    auto table = std::make_shared<std::vector<uint8_t>>((side * side + 1) * 2);
    uint16_t* t = reinterpret_cast<uint16_t*>(table->data());
    std::vector<uint16_t> xs(side), ys(side);
    for (size_t v = 0; v < side; ++v) ys[v] = static_cast<uint16_t>(v);
    ExprInputs inputs;
    inputs.planes[0] = reinterpret_cast<const uint8_t*>(xs.data());
    inputs.planes[1] = reinterpret_cast<const uint8_t*>(ys.data());
    inputs.pitches[0] = inputs.pitches[1] = static_cast<int32_t>(side * 2);
    inputs.planeWidth = static_cast<int32_t>(side);
    inputs.planeHeight = 1;
    const ExprRowKernel kernel = lookup.compiled.select(makeQuery(flags, 0, 0, nullptr, 0));
    for (size_t x = 0; x < side; ++x) {
        std::fill(xs.begin(), xs.end(), static_cast<uint16_t>(x));
        runExprPlane(kernel, lookup.program, reinterpret_cast<uint8_t*>(t + x * side), static_cast<int32_t>(side * 2),
                     inputs, 0, 0, static_cast<int32_t>(side), 1, 0);
    }
    t[side * side] = t[side * side - 1];
    return table;
}

}  // namespace

std::string planeExpressionText(const ParamValues& params, int plane) {
    const ParamValue own = params.get(kPlaneParams[plane]);
    return own.given ? own.text : params.get("expr").text;
}

std::string buildPlaneLookups(const char* filterName, const ParamValues& params, bool twoVariables,
                              CpuFlags cpuFlags, PlaneLookup lookups[3],
                              std::vector<std::shared_ptr<const CompiledExpr>>& keep) {
    PolishParser parser = makeDefaultParser();
    parser.addSymbol(builtinX());
    if (twoVariables) parser.addSymbol(builtinY());
    parser.addSymbol(builtinPi());
    const int bits = params.bits;

    std::string texts[3];
    for (int plane = 0; plane < 3; ++plane) {
        texts[plane] = planeExpressionText(params, plane);
        if (texts[plane] == Helpers::PolishConverter::kUnvalidExpression)
            return unreadInfixMessage(filterName, params, plane);
        // Planes usually share one expression; its lookup is made once.
        bool shared = false;
        for (int earlier = 0; earlier < plane && !shared; ++earlier)
            if (texts[earlier] == texts[plane]) {
                lookups[plane] = lookups[earlier];
                shared = true;
            }
        if (shared) continue;
        const std::vector<Symbol>& words = parser.tokenize(texts[plane], " ");
        warnOfUnknownWords(filterName, parameterOf(params, plane), texts[plane], parser);
        PolishExpression expression(words);
        if (!expression.complete()) return incompleteMessage(filterName, params, plane, expression);

        PlaneLookup& lookup = lookups[plane];
        lookup.program = programOf(expression, bits);
        addExprKernels(lookup.compiled, lookup.program, cpuFlags, false, keep);
        const std::shared_ptr<const CompiledExpr> code =
            lookup.compiled.entries().size() > 1 ? keep.back() : std::shared_ptr<const CompiledExpr>();
        const bool readsX = expression.reads(SymbolKind::VariableX);
        const bool readsY = twoVariables && expression.reads(SymbolKind::VariableY);

        // Integer lanes beat every table; a table of one sample beats doubles; a table of two
        // samples is made up to 10 bits, where it beats doubles as measured.
        using Route = PlaneLookup::Route;
        if (code && code->onIntegers()) lookup.route = Route::Compiled;
        else if (!twoVariables) lookup.route = Route::Table;
        else if (!readsY) lookup.route = Route::FirstOnly;
        else if (!readsX) lookup.route = Route::SecondOnly;
        else if (bits > 10 || (code && doublesBeatTable(lookup.program, *code, bits, cpuFlags)))
            lookup.route = Route::Compiled;
        else lookup.route = Route::Table;
        if (lookup.route == Route::Compiled) continue;

        // The tables of one text and depth are the same in every instance and worker.
        const bool pair = lookup.route == Route::Table && twoVariables;
        const std::string key = std::string(filterName) + "\n" + std::to_string(bits) + "\n" +
                                std::to_string(static_cast<int>(lookup.route)) + "\n" + texts[plane];
        lookup.table = findTable(key);
        if (lookup.table) continue;
        lookup.table = pair ? twoSampleTable(expression, lookup, bits, cpuFlags)
                            : oneSampleTable(expression, bits, lookup.route == Route::SecondOnly);
        keepTable(key, lookup.table);
    }
    return {};
}

void runCompiledLookup(const PlaneLookup& lookup, const KernelQuery& query, const Plane& dst, const Plane* second,
                       int32_t width, int32_t height) {
    // The rectangle stands for the whole plane: the program reads every clip at the sample's own
    // place only.
    ExprInputs inputs;
    inputs.planes[0] = dst.ptr;
    inputs.pitches[0] = dst.pitch;
    if (second) {
        inputs.planes[1] = second->ptr;
        inputs.pitches[1] = second->pitch;
    }
    inputs.planeWidth = width;
    inputs.planeHeight = height;
    runExprPlane(lookup.compiled.select(query), lookup.program, dst.ptr, dst.pitch, inputs, 0, 0, width, height, 0);
}

}  // namespace Pellix
