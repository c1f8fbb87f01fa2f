// Expressions as programs over planes: the words of a polish expression in evaluation order, each
// one step on a stack of doubles, with the samples it reads named by clip, row and column offset.
// The plain row kernel here evaluates a program sample by sample and is the reference that the
// compiled forms (expression/jit) must equal byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expression/polish.h"

namespace Pellix {

enum class ExprOp : uint8_t {
    Value,    // push `value`
    Load,     // push the sample of stream `index` at column offset `dx`
    ColumnX,  // push the sample's column in its plane
    RowY,     // push the sample's row in its plane
    Runtime,  // push runtime value `index` (kExprFrame, kExprWidth, kExprHeight)
    Dup,      // push a copy of the top
    Swap,     // exchange the two top values
    // Words that take `arity` values and push one. Each has the function of its symbol, which
    // is what the plain kernel calls; the compiled forms give each its vector instructions.
    Add, Sub, Mul, Div, Sqrt, Abs, Min, Max, Clamp, Round, Floor, Trunc,
    Eq, Ne, Le, Lt, Ge, Gt, And, Or, AndNot, Xor, Select,
    Call,  // any other word (^, %, the trigonometric, exponential and logarithmic ones)
};

inline constexpr int kExprFrame = 0;   // N
inline constexpr int kExprWidth = 1;   // width of the plane
inline constexpr int kExprHeight = 2;  // height of the plane
inline constexpr int kExprRuntimeValues = 3;

// The largest column and row offset of a relative read (x[-16,16]).
inline constexpr int kExprMaxOffset = 16;
// Variables of px_expr: x, y, z, then a to w.
inline constexpr int kExprMaxClips = 26;

struct ExprInstr {
    ExprOp op = ExprOp::Value;
    int32_t arity = 0;  // values taken (Dup 1, Swap 2, the words their arity)
    int32_t index = 0;  // Load: the stream; Runtime: the value
    int32_t dx = 0;     // Load: the column offset
    double value = 0;   // Value
    SymbolFunction function = nullptr;
    int32_t word = 0;   // the word of the text it came from (0-based), for messages
};

// The rows a program reads: clip `clip` at row offset `dy`.
struct ExprStream {
    int32_t clip = 0;
    int32_t dy = 0;
    bool operator==(const ExprStream& o) const { return clip == o.clip && dy == o.dy; }
};

struct ExprProgram {
    std::vector<ExprInstr> code;
    std::vector<ExprStream> streams;
    int32_t bits = 8;        // of every sample read and written (8: bytes, 9..16: 16-bit words)
    int32_t maxDepth = 0;    // the most values the stack holds
    int32_t minDx = 0, maxDx = 0;  // the column offsets read, with 0 among them
    int32_t maxValue() const { return (1 << bits) - 1; }
    int32_t bytesPerSample() const { return bits > 8 ? 2 : 1; }
    // Whether a 16-bit word can hold more than a sample: from 9 to 15 bits a read sample is taken
    // as at most maxValue (a damaged or foreign file may hold larger words), so that no word
    // falls outside the range every form of the evaluation counts on.
    bool clampsReads() const { return bits > 8 && bits < 16; }
    bool has(ExprOp op) const;
    // A text that equals another program's exactly when the two compute the same: the key of
    // compiled code.
    std::string key() const;
};

// The program of a lookup-table expression: the words of its last complete expression (those in
// front of it are never read), x reading clip 0 and y clip 1 at the sample's own place. The
// expression must be complete().
ExprProgram programOf(const PolishExpression& expression, int bits);

// px_expr's reading of a text: the words of px_lutxy plus those of exprOperators(), dup, swap, N,
// X, Y, width, height, maxvalue, the clips x, y, z, a .. w (as many as `clipCount`) and their
// relative reads x[dx,dy]; words are separated by blanks (spaces, tabs, line ends). Unlike the
// lookup tables, a word that is none of these is an error, and so is an expression that does
// not leave exactly one value. `error` says what is wrong, naming the word and its position.
struct ExprParse {
    ExprProgram program;
    std::string error;
};
// Limits that keep a program's code and its stack bounded.
inline constexpr int32_t kExprMaxWords = 65536;
inline constexpr int32_t kExprMaxDepth = 1024;
ExprParse parseExpr(const std::string& text, int clipCount, int bits);

// The letter of clip i as px_expr names it.
char exprClipLetter(int clip);


// One call of a row kernel: `count` samples from the call's first column on. The driver
// (filters/expr) fills it for every piece of every row.
inline constexpr int32_t kExprBlock = 64;  // count is always a multiple of this
struct alignas(64) ExprRowArgs {
    double xBase[32];  // X of the call's first samples: the first column + j
    double y[8];       // Y, in every element
    double runtime[kExprRuntimeValues][8];  // N, width, height, each in every element
    const uint8_t* const* streams;  // per stream: its row at the call's first column
    uint8_t* dst;                   // the output row at the call's first column
    intptr_t count;
    uint8_t* scratch;               // exprScratchBytes(program), 64-byte aligned
    const ExprProgram* program;     // what the plain kernel evaluates
};
using ExprRowKernel = void (*)(const ExprRowArgs* args);

// The scratch a row kernel of the program may use: the stack of the plain kernel, the slots the
// compiled code spills.
size_t exprScratchBytes(const ExprProgram& program);

// The reference: every sample evaluated on its own, the words calling their symbols' functions.
void exprRowPlain(const ExprRowArgs* args);

}  // namespace Pellix
