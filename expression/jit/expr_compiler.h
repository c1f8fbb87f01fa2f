// Compiling expression programs into vector machine code for x86-64 (through xbyak, a header-only
// assembler). The code is a row kernel (ExprRowKernel) that evaluates the program on vectors of
// doubles, word by word in the plain kernel's order, with the plain kernel's rounding and
// clamping, and gives its bytes exactly: each word is either one or a few instructions whose
// IEEE result is the word's function's, or a call of that function per lane.
//
// The code is written into pages that are only readable and writable, which are then made
// readable and executable: no page is ever both writable and executable.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "expression/expr_program.h"

namespace Pellix {

// The instruction sets code is compiled for: 2, 2, 4 and 8 doubles per vector. SSE2 has no
// rounding instruction, so floor, trunc and round call their functions per lane there.
enum class ExprIsa { Sse2, Sse41, Avx2, Avx512 };
inline constexpr ExprIsa kExprIsas[] = {ExprIsa::Sse2, ExprIsa::Sse41, ExprIsa::Avx2, ExprIsa::Avx512};
const char* exprIsaName(ExprIsa isa);

class CompiledExpr {
public:
    ~CompiledExpr();
    CompiledExpr(const CompiledExpr&) = delete;
    CompiledExpr& operator=(const CompiledExpr&) = delete;

    ExprRowKernel kernel() const { return entry; }
    ExprIsa isa() const { return target; }
    size_t codeBytes() const { return size; }
    // Samples evaluated per step of the loop: the vector's lanes times the copies unrolled.
    int samplesPerStep() const { return step; }
    // Whether it works on integer lanes (planFixedPoint proved them exact), else on doubles.
    bool onIntegers() const { return integers; }

private:
    friend std::shared_ptr<const CompiledExpr> compileExpr(const ExprProgram&, ExprIsa, std::string*, bool);
    CompiledExpr() = default;

    ExprRowKernel entry = nullptr;
    void* mapping = nullptr;
    size_t mapped = 0;
    size_t size = 0;
    void* pool = nullptr;  // the constants the code reads, each in every lane of 64 bytes
    ExprIsa target = ExprIsa::Sse2;
    int step = 0;
    bool integers = false;
};

// Whether this build has the compiler: x86-64 with xbyak's headers found. Without it compileExpr
// gives null and the plain kernel serves.
bool exprCompilerBuilt();

// The code of the program for the instruction set, or null with the reason in `whyNot`: no
// compiler in this build, a program beyond kExprMaxWords words or kExprMaxDepth values, or memory
// that could not be mapped. The caller makes sure the processor has the instruction set.
// With `integers` false the code works on doubles even where integer lanes would be exact (for
// the harness, which proves both forms).
std::shared_ptr<const CompiledExpr> compileExpr(const ExprProgram& program, ExprIsa isa,
                                                std::string* whyNot = nullptr, bool integers = true);

}  // namespace Pellix
