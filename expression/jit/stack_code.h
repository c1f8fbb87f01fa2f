// What the two code generators share: the loop over a row's samples, and the expression's stack
// kept in vector registers. Only the compiler's own files include this (it needs xbyak).
//
// The loop: rbx holds the ExprRowArgs, r12 the index of the step's first sample, r13 the count,
// r14 the scratch (the slots' homes), r15 the pool of constants; rbp counts the lanes of a
// per-lane call. Each step evaluates `unroll` vectors side by side.
//
// The stack: slot k, unrolled copy u, lives in a register of a window of `window` slots above the
// temporaries; a slot that falls out of the window below (the stack is deeper than the window)
// goes to its home in the scratch and comes back when the stack shrinks again. The words only
// ever touch the top three slots, which are always in registers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <xbyak/xbyak.h>

#include "expression/expr_program.h"
#include "expression/jit/expr_compiler.h"

namespace Pellix {
namespace jit {

// One constant of the pool, in every lane of a 64-byte vector.
struct alignas(64) PoolEntry {
    uint8_t bytes[64];
};

template <class T>
PoolEntry replicated(T v) {
    PoolEntry e;
    for (size_t i = 0; i < sizeof e.bytes / sizeof v; ++i) std::memcpy(e.bytes + i * sizeof v, &v, sizeof v);
    return e;
}

// Vector registers 0..3 are temporaries; the stack uses the rest.
inline constexpr int kTemps = 4;

class StackCode : public Xbyak::CodeGenerator {
public:
    StackCode(const ExprProgram& program, ExprIsa isa, const PoolEntry* pool, int laneBytes,
              Xbyak::Allocator* allocator)
        : Xbyak::CodeGenerator(4096, Xbyak::AutoGrow, allocator), p(program), isa(isa), pool(pool) {
        vecBytes = isa == ExprIsa::Avx512 ? 64 : isa == ExprIsa::Avx2 ? 32 : 16;
        lanes = vecBytes / laneBytes;
        const int available = (isa == ExprIsa::Avx512 ? 32 : 16) - kTemps;
        // As many copies side by side as the registers hold, a step never longer than a block.
        unroll = 1;
        for (int u : {4, 2})
            if (program.maxDepth * u <= available && lanes * u <= kExprBlock) {
                unroll = u;
                break;
            }
        window = available / unroll;
        bps = program.bytesPerSample();
    }
    virtual ~StackCode() = default;

    int step() const { return lanes * unroll; }

    void generate() {
        using namespace Xbyak::util;
        push(rbx);
        push(rbp);
        push(r12);
        push(r13);
        push(r14);
        push(r15);
        sub(rsp, 8);  // 16-byte alignment at the calls of the per-lane words
        mov(rbx, rdi);
        mov(r15, reinterpret_cast<uintptr_t>(pool));
        mov(r14, ptr[rbx + offsetof(ExprRowArgs, scratch)]);
        mov(r13, ptr[rbx + offsetof(ExprRowArgs, count)]);
        xor_(r12, r12);
        Xbyak::Label loop, done;
        test(r13, r13);
        jz(done, T_NEAR);
        L(loop);
        depth = 0;
        emitStep();
        add(r12, step());
        cmp(r12, r13);
        jb(loop, T_NEAR);
        L(done);
        if (!sse()) vzeroupper();
        add(rsp, 8);
        pop(r15);
        pop(r14);
        pop(r13);
        pop(r12);
        pop(rbp);
        pop(rbx);
        ret();
    }

protected:
    // Every word of the program for one step, then the store of the result.
    virtual void emitStep() = 0;

    const ExprProgram& p;
    const ExprIsa isa;
    const PoolEntry* const pool;
    int lanes = 2, vecBytes = 16, unroll = 1, window = 1, bps = 1;
    int depth = 0;  // values on the stack at this point of the program

    bool sse() const { return isa == ExprIsa::Sse2 || isa == ExprIsa::Sse41; }
    bool evex() const { return isa == ExprIsa::Avx512; }

    Xbyak::Xmm vec(int index) const {
        if (isa == ExprIsa::Avx512) return Xbyak::Zmm(index);
        if (isa == ExprIsa::Avx2) return Xbyak::Ymm(index);
        return Xbyak::Xmm(index);
    }
    Xbyak::Xmm temp(int i) const { return vec(i); }
    Xbyak::Xmm reg(int k, int u) const { return vec(kTemps + (k % window) * unroll + u); }
    Xbyak::Address home(int k, int u) const {
        return Xbyak::util::ptr[Xbyak::util::r14 + (k * unroll + u) * vecBytes];
    }
    // A pool entry as a whole vector.
    Xbyak::Address entry(int slot) const { return Xbyak::util::ptr[Xbyak::util::r15 + slot * 64]; }

    void move(const Xbyak::Xmm& dst, const Xbyak::Xmm& src) {
        if (dst.getIdx() == src.getIdx()) return;
        if (sse()) movaps(dst, src);
        else vmovaps(dst, src);
    }
    void storeVec(const Xbyak::Address& a, const Xbyak::Xmm& x) { sse() ? movups(a, x) : vmovups(a, x); }
    void loadVec(const Xbyak::Xmm& x, const Xbyak::Address& a) { sse() ? movups(x, a) : vmovups(x, a); }

    // A new slot on top; the one that falls out of the window goes to its home.
    int pushSlot() {
        if (depth >= window)
            for (int u = 0; u < unroll; ++u) storeVec(home(depth - window, u), reg(depth - window, u));
        return depth++;
    }
    // The stack goes from `depth` to `newDepth` values: slots that come back into the window are
    // reloaded from their homes.
    void shrinkTo(int newDepth) {
        const int oldLow = std::max(0, depth - window), newLow = std::max(0, newDepth - window);
        for (int k = newLow; k < oldLow; ++k)
            for (int u = 0; u < unroll; ++u) loadVec(reg(k, u), home(k, u));
        depth = newDepth;
    }

    void dup() {
        const int from = depth - 1;
        const int k = pushSlot();
        for (int u = 0; u < unroll; ++u) move(reg(k, u), reg(from, u));
    }
    void swap() {
        for (int u = 0; u < unroll; ++u) {
            move(temp(0), reg(depth - 1, u));
            move(reg(depth - 1, u), reg(depth - 2, u));
            move(reg(depth - 2, u), temp(0));
        }
    }
    // The base of a stream's row, in rax.
    void streamBase(int stream) {
        using namespace Xbyak::util;
        mov(rax, ptr[rbx + offsetof(ExprRowArgs, streams)]);
        mov(rax, ptr[rax + stream * 8]);
    }
};

// The two generators: doubles for every program, integers for those planFixedPoint accepts.
class DoubleCode;
class IntegerCode;

}  // namespace jit
}  // namespace Pellix
