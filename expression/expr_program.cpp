/*
 * Builds ExprPrograms, from the tokens of a polish expression or from the text of an expression,
 * and evaluates them in doubles, one sample at a time. Both builders emit one stack instruction
 * per token or word, and register each pair of clip and row offset they read as a stream, which
 * Load instructions name by index. parseExpr tracks the stack depth as it reads, since
 * exprRowPlain runs the instructions without checking it. exprScratchBytes gives the size of the
 * scratch memory that holds the stack during a row.
 */
#include "expression/expr_program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Pellix {

namespace {

// The words with instructions of their own, known by their symbol's function: a word whose
// function is not one of these is a Call.
struct KnownWord {
    const char* name;
    // Where the name is looked up: exprOperators() if true, builtinOperator() if false.
    bool exprOnly;
    ExprOp op;
};
const KnownWord kKnownWords[] = {
    {"+", false, ExprOp::Add},      {"-", false, ExprOp::Sub},     {"*", false, ExprOp::Mul},
    {"/", false, ExprOp::Div},      {"abs", false, ExprOp::Abs},   {"==", false, ExprOp::Eq},
    {"!=", false, ExprOp::Ne},      {"<=", false, ExprOp::Le},     {"<", false, ExprOp::Lt},
    {">=", false, ExprOp::Ge},      {">", false, ExprOp::Gt},      {"&", false, ExprOp::And},
    {"|", false, ExprOp::Or},       {"&!", false, ExprOp::AndNot}, {kExclusiveOrName, false, ExprOp::Xor},
    {"?", false, ExprOp::Select},   {"sqrt", true, ExprOp::Sqrt},  {"min", true, ExprOp::Min},
    {"max", true, ExprOp::Max},     {"clamp", true, ExprOp::Clamp}, {"round", true, ExprOp::Round},
    {"floor", true, ExprOp::Floor}, {"trunc", true, ExprOp::Trunc},
};

const Symbol* exprOperator(std::string_view name) {
    for (const Symbol& s : exprOperators())
        if (s.name == name) return &s;
    return nullptr;
}

// Compares function pointers, not names, so any symbol that shares a known word's function gets
// that word's op.
ExprOp opOfFunction(SymbolFunction f) {
    for (const KnownWord& w : kKnownWords) {
        const Symbol* s = w.exprOnly ? exprOperator(w.name) : &builtinOperator(w.name);
        if (s && s->function == f) return w.op;
    }
    return ExprOp::Call;
}

ExprInstr operation(const Symbol& s, int32_t word) {
    ExprInstr in;
    in.op = opOfFunction(s.function);
    in.arity = s.arity;
    // Kept even when op is a known one: exprRowPlain has no case for Add and its like and calls
    // this function instead.
    in.function = s.function;
    in.word = word;
    return in;
}

ExprInstr constant(double v, int32_t word) {
    ExprInstr in;
    in.op = ExprOp::Value;
    in.value = v;
    in.word = word;
    return in;
}

// One stream per clip and row offset. x[-1,0] and x[1,0] share a stream and differ in dx alone,
// while x[0,1] adds another. The caller's row pointers must follow the order of p.streams.
int32_t streamIndex(ExprProgram& p, ExprStream s) {
    for (size_t i = 0; i < p.streams.size(); ++i)
        if (p.streams[i] == s) return static_cast<int32_t>(i);
    p.streams.push_back(s);
    return static_cast<int32_t>(p.streams.size() - 1);
}

ExprInstr load(ExprProgram& p, int32_t clip, int32_t dx, int32_t dy, int32_t word) {
    ExprInstr in;
    in.op = ExprOp::Load;
    in.index = streamIndex(p, ExprStream{clip, dy});
    in.dx = dx;
    in.word = word;
    // Widened to cover every load, because exprRowPlain reads at i + dx unchecked: the rows must
    // be readable that far to the left and right.
    p.minDx = std::min(p.minDx, dx);
    p.maxDx = std::max(p.maxDx, dx);
    return in;
}

// Values an instruction pushes.
int32_t produced(const ExprInstr& in) {
    return in.op == ExprOp::Dup ? 2 : in.op == ExprOp::Swap ? 2 : 1;
}

// The peak depth, not the final one: "x y z + +" goes 1, 2, 3, 2, 1 and gives 3.
int32_t depthOf(const std::vector<ExprInstr>& code) {
    int32_t depth = 0, most = 0;
    for (const ExprInstr& in : code) {
        depth += produced(in) - in.arity;
        most = std::max(most, depth);
    }
    return most;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the whole word has the form decimalValue reads: [sign] digits [. digits]
// [e|E|d|D [sign] digits], with digits on at least one side of the point.
bool isNumberWord(std::string_view w) {
    size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    size_t digits = 0;
    while (i < w.size() && isDigit(w[i])) ++i, ++digits;
    if (i < w.size() && w[i] == '.') {
        ++i;
        while (i < w.size() && isDigit(w[i])) ++i, ++digits;
    }
    // Turns away a lone sign or point; "5." and ".5" pass.
    if (digits == 0) return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E' || w[i] == 'd' || w[i] == 'D')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < w.size() && isDigit(w[i])) ++i, ++exponent;
        // An exponent letter needs digits after it, so "1e" and "1e+" are not numbers.
        if (exponent == 0) return false;
    }
    return i == w.size();
}

// The position is the clip's number: x, y, z are 0, 1, 2, then a is 3 and w is 25.
constexpr const char kClipLetters[] = "xyzabcdefghijklmnopqrstuvw";

int clipOfLetter(char c) {
    const char* p = std::strchr(kClipLetters, c);
    // strchr also finds the terminating zero, so a zero character in the text has to be ruled out
    // apart.
    return c != '\0' && p ? static_cast<int>(p - kClipLetters) : -1;
}

// "-12" within [-limit, limit] into v; false for anything else.
bool readOffset(std::string_view t, int32_t& v) {
    size_t i = 0;
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) negative = t[i++] == '-';
    // An empty offset or a bare sign fails here. Three digits at most keep n within 999, so it
    // cannot overflow; parseExpr then holds the value against kExprMaxOffset.
    if (i == t.size() || t.size() - i > 3) return false;
    int32_t n = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i])) return false;
        n = n * 10 + (t[i] - '0');
    }
    v = negative ? -n : n;
    return true;
}

struct Word {
    // A view into the text given to parseExpr, valid only as long as that string.
    std::string_view text;
    size_t position;  // of its first character, 0-based
};

std::string describeWord(const Word& w, size_t index) {
    constexpr size_t kShown = 40;
    const std::string shown =
        w.text.size() > kShown ? std::string(w.text.substr(0, kShown)) + "..." : std::string(w.text);
    return "word " + std::to_string(index + 1) + " \"" + shown + "\" (at character " + std::to_string(w.position + 1) +
           ")";
}

std::string clipCountText(int n) { return std::to_string(n) + (n == 1 ? " clip" : " clips"); }

}  // namespace

char exprClipLetter(int clip) { return clip >= 0 && clip < kExprMaxClips ? kClipLetters[clip] : '?'; }

bool ExprProgram::has(ExprOp op) const {
    return std::any_of(code.begin(), code.end(), [op](const ExprInstr& in) { return in.op == op; });
}

// Equal for programs with the same bits, streams and instructions. The word numbers are left out,
// as they do not affect the result. Function addresses are part of it, so a key means nothing in
// another process.
std::string ExprProgram::key() const {
    std::string k = "b" + std::to_string(bits) + ";";
    for (const ExprStream& s : streams) k += "s" + std::to_string(s.clip) + "," + std::to_string(s.dy) + ";";
    for (const ExprInstr& in : code) {
        char buffer[96];
        uint64_t bitsOfValue = 0;
        // The bits of the double rather than its decimal digits, so that numbers that differ only
        // in the last place, or 0 and -0, get different keys.
        std::memcpy(&bitsOfValue, &in.value, sizeof bitsOfValue);
        std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%llx,%p;", static_cast<int>(in.op), in.arity, in.index, in.dx,
                      static_cast<unsigned long long>(bitsOfValue), reinterpret_cast<void*>(in.function));
        k += buffer;
    }
    return k;
}

// Variable X reads clip 0 and Y clip 1, both at offset 0. Unlike parseExpr this does not check the
// stack, so the tokens must already form a valid expression.
ExprProgram programOf(const PolishExpression& expression, int bits) {
    ExprProgram p;
    p.bits = bits;
    const int32_t n = static_cast<int32_t>(expression.tokens.size());
    for (int32_t i = std::max(expression.start(), 0); i < n; ++i) {
        const Symbol& s = expression.tokens[i];
        // A token with a function of one to three operands becomes an operation; three is as many
        // as exprRowPlain can pass. What is neither that nor a variable is pushed as the number in
        // its value.
        const bool takesOperands = s.kind != SymbolKind::Number && s.kind != SymbolKind::VariableX &&
                                   s.kind != SymbolKind::VariableY && s.function && s.arity >= 1 && s.arity <= 3;
        if (s.kind == SymbolKind::VariableX) p.code.push_back(load(p, 0, 0, 0, i));
        else if (s.kind == SymbolKind::VariableY) p.code.push_back(load(p, 1, 0, 0, i));
        else if (takesOperands) p.code.push_back(operation(s, i));
        else p.code.push_back(constant(s.value, i));
    }
    p.maxDepth = depthOf(p.code);
    return p;
}

// Splits the text at blanks, then turns each word into one instruction. On failure error is set,
// worded to follow a subject the caller supplies, and program holds only what was read so far;
// look at error before using it.
ExprParse parseExpr(const std::string& text, int clipCount, int bits) {
    ExprParse result;
    ExprProgram& p = result.program;
    p.bits = bits;

    std::vector<Word> words;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (size_t i = 0; i < text.size();) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        words.push_back(Word{std::string_view(text).substr(start, i - start), start});
        // Tested while splitting, so an overlong text is given up early.
        if (words.size() > static_cast<size_t>(kExprMaxWords)) {
            result.error = "has more than " + std::to_string(kExprMaxWords) + " words, the most an expression may have";
            return result;
        }
    }
    if (words.empty()) {
        result.error = "is empty";
        return result;
    }

    int32_t depth = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i].text;
        const int32_t index = static_cast<int32_t>(i);
        auto fail = [&](const std::string& what) {
            result.error = describeWord(words[i], i) + " " + what;
            return result;
        };
        ExprInstr in;
        // The UTF-8 spelling of exclusive or is looked up under the name the operator tables use.
        const std::string_view name = w == kExclusiveOrUtf8 ? std::string_view(kExclusiveOrName) : w;
        const Symbol& builtin = builtinOperator(name);
        const Symbol* own = exprOperator(name);
        // A clip is a single letter or a letter followed by "[", so "pi" or "min" is not taken for
        // one. The chain below tries operators first and numbers last: "-" is the operator, while
        // "-1" falls through to isNumberWord.
        const int clip = w.size() == 1 ? clipOfLetter(w[0]) : w.size() > 1 && w[1] == '[' ? clipOfLetter(w[0]) : -1;
        if (builtin.kind != SymbolKind::Unset) {
            in = operation(builtin, index);
        } else if (own) {
            in = operation(*own, index);
        } else if (w == "pi") {
            in = constant(builtinPi().value, index);
        } else if (w == "dup" || w == "swap") {
            in.op = w == "dup" ? ExprOp::Dup : ExprOp::Swap;
            // Both words count their operands as popped and pushed again, to agree with
            // produced(): dup is 1 in and 2 out, swap 2 and 2.
            in.arity = w == "dup" ? 1 : 2;
            in.word = index;
        } else if (w == "N" || w == "width" || w == "height") {
            in.op = ExprOp::Runtime;
            in.index = w == "N" ? kExprFrame : w == "width" ? kExprWidth : kExprHeight;
            in.word = index;
        } else if (w == "X" || w == "Y") {
            in.op = w == "X" ? ExprOp::ColumnX : ExprOp::RowY;
            in.word = index;
        } else if (w == "maxvalue") {
            in = constant(p.maxValue(), index);
        } else if (clip >= 0) {
            // The letter is a valid clip name, but the call passed too few clips for it.
            if (clip >= clipCount)
                return fail("reads clip " + std::string(1, w[0]) + ", but px_expr was given " + clipCountText(clipCount));
            int32_t dx = 0, dy = 0;
            if (w.size() > 1) {
                // For "x[-1,0]" the comma is at 4, giving "-1" and "0". The closing bracket is
                // tested before the lengths are used, which keeps the second one from going below
                // zero. Blanks split words, so "x[-1, 0]" fails here.
                const size_t comma = w.find(',');
                if (w.back() != ']' || comma == std::string_view::npos ||
                    !readOffset(w.substr(2, comma - 2), dx) || !readOffset(w.substr(comma + 1, w.size() - comma - 2), dy))
                    return fail("is not a relative read: those are written " + std::string(1, w[0]) +
                                "[column,row], as in x[-1,0]");
                if (std::abs(dx) > kExprMaxOffset || std::abs(dy) > kExprMaxOffset)
                    return fail("reads too far: offsets go from -" + std::to_string(kExprMaxOffset) + " to " +
                                std::to_string(kExprMaxOffset));
            }
            in = load(p, clip, dx, dy, index);
        } else if (isNumberWord(w)) {
            in = constant(decimalValue(w), index);
        } else {
            return fail("is not a word of px_expr");
        }
        // Checked before the instruction is added: "x +" fails at "+", which needs 2 values while
        // the stack holds 1.
        if (depth < in.arity)
            return fail("needs " + std::to_string(in.arity) + (in.arity == 1 ? " value" : " values") +
                        " but the stack holds " + std::to_string(depth));
        // Add changes the depth by 1 - 2 = -1, a load by +1, swap by 0.
        depth += produced(in) - in.arity;
        if (depth > kExprMaxDepth)
            return fail("makes the stack deeper than " + std::to_string(kExprMaxDepth) + " values, the most it may hold");
        p.code.push_back(in);
    }
    // Every instruction leaves at least one value, so what fails here is a surplus: "x y" leaves
    // 2.
    if (depth != 1) {
        result.error = "leaves " + std::to_string(depth) + " values on the stack; an expression must leave exactly one";
        return result;
    }
    p.maxDepth = depthOf(p.code);
    return result;
}

// Up to 32 slots this gives 32 * 64 + 64 = 2112 bytes, and 40 slots give 2624. exprRowPlain needs
// just 8 bytes per slot, so the same memory serves it.
size_t exprScratchBytes(const ExprProgram& program) {
    // The compiled code keeps a home of one vector (64 bytes at most) per slot and unrolled copy:
    // unrolled copies only while all slots fit in registers (fewer than 32), else one copy.
    return static_cast<size_t>(std::max<int32_t>(program.maxDepth, 32)) * 64 + 64;
}

// Runs the whole program for each sample in turn. Results are stored as the row advances, so dst
// must not overlap samples that are still to be read.
void exprRowPlain(const ExprRowArgs* args) {
    const ExprProgram& p = *args->program;
    double* const stack = reinterpret_cast<double*>(args->scratch);
    const bool wide = p.bits > 8;
    const int32_t max = p.maxValue();
    const uint16_t most = static_cast<uint16_t>(max);
    auto sampleAt = [wide, most](const uint8_t* row, intptr_t i) -> double {
        // A wide sample above maxValue() reads as maxValue(), which keeps loads within the
        // 0..maxValue() range that planFixedPoint assumes.
        return wide ? std::min(reinterpret_cast<const uint16_t*>(row)[i], most) : row[i];
    };
    for (intptr_t i = 0; i < args->count; ++i) {
        // top points at the topmost value, so an empty stack is one below the first slot and each
        // push moves up before it writes.
        double* top = stack - 1;
        for (const ExprInstr& in : p.code) {
            switch (in.op) {
                case ExprOp::Value: *++top = in.value; break;
                case ExprOp::Load: *++top = sampleAt(args->streams[in.index], i + in.dx); break;
                case ExprOp::ColumnX: *++top = args->xBase[0] + static_cast<double>(i); break;
                case ExprOp::RowY: *++top = args->y[0]; break;
                case ExprOp::Runtime: *++top = args->runtime[in.index][0]; break;
                case ExprOp::Dup: top[1] = top[0], ++top; break;
                case ExprOp::Swap: std::swap(top[0], top[-1]); break;
                default:
                    // The operands in text order, and -1 for those beyond the word's arity, as the
                    // polish evaluator passes them.
                    top -= in.arity - 1;
                    // top has moved down to the first operand, which the result replaces. "x y -"
                    // calls the function with x, y and -1, and leaves one value where there were
                    // two.
                    top[0] = in.function(top[0], in.arity > 1 ? top[1] : -1.0, in.arity > 2 ? top[2] : -1.0);
                    break;
            }
        }
        // A valid program leaves exactly one value, so top is back at the first slot.
        const uint16_t v = sampleOf(*top, max);
        if (wide) reinterpret_cast<uint16_t*>(args->dst)[i] = v;
        else args->dst[i] = static_cast<uint8_t>(v);
    }
}

}  // namespace Pellix
