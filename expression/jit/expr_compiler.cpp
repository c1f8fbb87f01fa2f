/*
 * Turns an expression program into machine code that can be called as a row kernel, or refuses
 * with a reason. compileExpr picks the integer or the double generator, builds its constant pool,
 * assembles into heap memory and copies the bytes into executable pages. The returned object owns
 * both pool and pages, and its destructor releases them together, because the code reads its
 * constants from the pool whenever it runs. Builds without x86-64 and xbyak get a compileExpr that
 * refuses everything.
 */
#include "expression/jit/expr_compiler.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(PELLIX_HAVE_XBYAK)
// Defined as 1 or 0 rather than left undefined, since exprCompilerBuilt() returns it as a value.
#define PELLIX_EXPR_COMPILER 1
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "expression/expr_fixed_point.h"
#include "expression/jit/double_code.h"
#include "expression/jit/integer_code.h"
#else
#define PELLIX_EXPR_COMPILER 0
#endif

namespace Pellix {

const char* exprIsaName(ExprIsa isa) {
    switch (isa) {
        case ExprIsa::Sse2: return "sse2";
        case ExprIsa::Sse41: return "sse4.1";
        case ExprIsa::Avx2: return "avx2";
        case ExprIsa::Avx512: return "avx512";
    }
    return "unknown";
}

bool exprCompilerBuilt() { return PELLIX_EXPR_COMPILER; }

CompiledExpr::~CompiledExpr() {
#if PELLIX_EXPR_COMPILER
    // A compilation refused before its pages were mapped ends here too, with no mapping to undo.
    if (mapping) munmap(mapping, mapped);
#endif
    std::free(pool);
}

#if PELLIX_EXPR_COMPILER

namespace {

// xbyak assembles into heap memory that it never makes executable (this allocator says it must
// not change the protection); the bytes are then copied into pages of our own.
struct PlainAllocator : Xbyak::Allocator {
    uint8_t* alloc(size_t size) override { return static_cast<uint8_t*>(std::malloc(size)); }
    void free(uint8_t* p) override { std::free(p); }
    bool useProtect() const override { return false; }
};

// Pages of our own for the code: written while only readable and writable, then made readable
// and executable.
void* mapCode(const uint8_t* bytes, size_t size, size_t& mapped) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: with 4096-byte pages, 5000 bytes of code map 8192.
    mapped = (size + page - 1) / page * page;
    void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    std::memcpy(m, bytes, size);
    if (mprotect(m, mapped, PROT_READ | PROT_EXEC) != 0) {
        munmap(m, mapped);
        return nullptr;
    }
    return m;
}

}  // namespace

std::shared_ptr<const CompiledExpr> compileExpr(const ExprProgram& program, ExprIsa isa, std::string* whyNot,
                                                bool allowIntegers) {
    // Writes the reason only on refusal; after a success the caller's string is unchanged.
    auto refuse = [whyNot](const std::string& why) {
        if (whyNot) *whyNot = why;
        return std::shared_ptr<const CompiledExpr>();
    };
    if (program.code.empty() || program.code.size() > static_cast<size_t>(kExprMaxWords))
        return refuse("the expression has " + std::to_string(program.code.size()) + " words; code is made for 1 to " +
                      std::to_string(kExprMaxWords));
    if (program.maxDepth > kExprMaxDepth)
        return refuse("the expression's stack holds up to " + std::to_string(program.maxDepth) +
                      " values; code is made for up to " + std::to_string(kExprMaxDepth));

    std::shared_ptr<CompiledExpr> out(new CompiledExpr());
    try {
        // Integers where the plan proves them exact and the instruction set has what they need.
        const ExprFixedPlan plan = planFixedPoint(program);
        const bool integers = allowIntegers && jit::IntegerCode::fits(plan, isa);
        const std::vector<jit::PoolEntry> entries =
            integers ? jit::IntegerCode::poolOf(program, plan) : jit::DoubleCode::poolOf(program);
        // The alignment matters: the SSE code uses pool entries as memory operands, which fault
        // unless 16-byte aligned.
        out->pool = std::aligned_alloc(64, entries.size() * sizeof(jit::PoolEntry));
        if (!out->pool) return refuse("out of memory");
        std::memcpy(out->pool, entries.data(), entries.size() * sizeof(jit::PoolEntry));
        const auto* pool = static_cast<const jit::PoolEntry*>(out->pool);

        // Declared before the generator so that it outlives it: the generator gives its buffer
        // back through this allocator.
        PlainAllocator allocator;
        std::unique_ptr<jit::StackCode> gen;
        if (integers) gen = std::make_unique<jit::IntegerCode>(program, plan, isa, pool, &allocator);
        else gen = std::make_unique<jit::DoubleCode>(program, isa, pool, &allocator);
        gen->generate();
        // Completes the assembly, so it has to come before the bytes are read.
        gen->ready();
        // The code runs at another address than it was assembled at, so it must not depend on its
        // own position; the double code, for one, calls word functions through an absolute address
        // in rax.
        out->mapping = mapCode(gen->getCode(), gen->getSize(), out->mapped);
        if (!out->mapping) return refuse("the code's pages could not be mapped");
        out->size = gen->getSize();
        out->step = gen->step();
        out->integers = integers;
    } catch (const Xbyak::Error& e) {
        return refuse(std::string("the assembler failed: ") + e.what());
    } catch (const std::bad_alloc&) {
        return refuse("out of memory");
    }
    // The kernel's entry point is the first byte generated.
    out->entry = reinterpret_cast<ExprRowKernel>(out->mapping);
    out->target = isa;
    return out;
}

#else

std::shared_ptr<const CompiledExpr> compileExpr(const ExprProgram&, ExprIsa, std::string* whyNot, bool) {
    if (whyNot) *whyNot = "this build has no expression compiler (it needs x86-64 and xbyak's headers)";
    return nullptr;
}

#endif

}  // namespace Pellix
