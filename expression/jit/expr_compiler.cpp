#include "expression/jit/expr_compiler.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(PELLIX_HAVE_XBYAK)
#define PELLIX_EXPR_COMPILER 1
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include <xbyak/xbyak.h>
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
    if (mapping) munmap(mapping, mapped);
#endif
    std::free(pool);
}

#if PELLIX_EXPR_COMPILER

namespace {

using namespace Xbyak;
using namespace Xbyak::util;

// xbyak assembles into heap memory that it never makes executable (this allocator says it must
// not change the protection); the bytes are then copied into pages of our own.
struct PlainAllocator : Allocator {
    uint8_t* alloc(size_t size) override { return static_cast<uint8_t*>(std::malloc(size)); }
    void free(uint8_t* p) override { std::free(p); }
    bool useProtect() const override { return false; }
};

// The fixed constants at the start of the pool, then the program's numbers.
enum PoolSlot { kZero, kOne, kMinusOne, kHalf, kSign, kAbsMask, kMax, kFixedSlots };

// Comparison predicates of cmppd: the legacy encoding takes 0..7 only, so greater-than and
// greater-or-equal are less-than and less-or-equal with the operands exchanged there.
enum class Pred { Eq, Ne, Lt, Le, Gt, Ge, Unord, Ord };

uint8_t avxPredicate(Pred p) {
    switch (p) {
        case Pred::Eq: return 0x00;     // EQ_OQ
        case Pred::Ne: return 0x04;     // NEQ_UQ: true for NaN, as C's != is
        case Pred::Lt: return 0x11;     // LT_OQ
        case Pred::Le: return 0x12;     // LE_OQ
        case Pred::Gt: return 0x1E;     // GT_OQ
        case Pred::Ge: return 0x1D;     // GE_OQ
        case Pred::Unord: return 0x03;  // UNORD_Q
        case Pred::Ord: return 0x07;    // ORD_Q
    }
    return 0;
}

constexpr int kTemps = 4;  // vector registers 0..3; slots use the rest

class Codegen : public CodeGenerator {
public:
    Codegen(const ExprProgram& program, ExprIsa isa, const double* pool, const std::vector<double>& numbers,
            Allocator* allocator)
        : CodeGenerator(4096, AutoGrow, allocator), p(program), isa(isa), pool(pool), numbers(numbers) {
        lanes = isa == ExprIsa::Avx512 ? 8 : isa == ExprIsa::Avx2 ? 4 : 2;
        vecBytes = lanes * 8;
        const int available = (isa == ExprIsa::Avx512 ? 32 : 16) - kTemps;
        unroll = program.maxDepth * 4 <= available ? 4 : program.maxDepth * 2 <= available ? 2 : 1;
        window = available / unroll;
        bps = program.bytesPerSample();
    }

    int step() const { return lanes * unroll; }

    void generate() {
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
        Label loop, done;
        test(r13, r13);
        jz(done, T_NEAR);
        L(loop);
        depth = 0;
        for (size_t i = 0; i < p.code.size(); ++i) {
            const ExprInstr& in = p.code[i];
            // A number that is the second operand of an arithmetic word becomes that word's memory
            // operand.
            if (in.op == ExprOp::Value && i + 1 < p.code.size() && takesConstant(p.code[i + 1], in.value)) {
                binaryWithConstant(p.code[i + 1], constantSlot(in.value));
                ++i;
                continue;
            }
            instruction(in);
        }
        store();
        add(r12, step());
        cmp(r12, r13);
        jb(loop, T_NEAR);
        L(done);
        if (isa != ExprIsa::Sse2 && isa != ExprIsa::Sse41) vzeroupper();
        add(rsp, 8);
        pop(r15);
        pop(r14);
        pop(r13);
        pop(r12);
        pop(rbp);
        pop(rbx);
        ret();
    }

private:
    const ExprProgram& p;
    const ExprIsa isa;
    const double* const pool;
    const std::vector<double>& numbers;
    int lanes = 2, vecBytes = 16, unroll = 1, window = 1, bps = 1;
    int depth = 0;  // values on the stack at this point of the program

    bool sse() const { return isa == ExprIsa::Sse2 || isa == ExprIsa::Sse41; }
    bool evex() const { return isa == ExprIsa::Avx512; }

    Xmm vec(int index) const {
        if (isa == ExprIsa::Avx512) return Zmm(index);
        if (isa == ExprIsa::Avx2) return Ymm(index);
        return Xmm(index);
    }
    Xmm temp(int i) const { return vec(i); }
    // Slot k of the stack, unrolled copy u: the slots live in registers round a window of
    // `window` positions; the one that falls out of the window below is spilled to its home.
    Xmm reg(int k, int u) const { return vec(kTemps + (k % window) * unroll + u); }
    Address home(int k, int u) const { return ptr[r14 + (k * unroll + u) * vecBytes]; }

    int constantSlot(double v) const {
        for (size_t i = 0; i < numbers.size(); ++i)
            if (std::memcmp(&numbers[i], &v, sizeof v) == 0) return static_cast<int>(kFixedSlots + i);
        return kZero;  // not reached: every number of the program is in the pool
    }
    // A pool entry as an operand: the whole vector, or one element broadcast with EVEX.
    Address constant(int slot) const { return evex() ? ptr_b[r15 + slot * 64] : ptr[r15 + slot * 64]; }
    void loadConstant(const Xmm& x, int slot) {
        if (evex()) vbroadcastsd(Zmm(x.getIdx()), ptr[r15 + slot * 64]);
        else if (sse()) movapd(x, ptr[r15 + slot * 64]);
        else vmovapd(x, ptr[r15 + slot * 64]);
    }
    void move(const Xmm& dst, const Xmm& src) {
        if (dst.getIdx() == src.getIdx()) return;
        if (sse()) movapd(dst, src);
        else vmovapd(dst, src);
    }
    void storeVec(const Address& a, const Xmm& x) { sse() ? movupd(a, x) : vmovupd(a, x); }
    void loadVec(const Xmm& x, const Address& a) { sse() ? movupd(x, a) : vmovupd(x, a); }

    // --- the stack --------------------------------------------------------------------------------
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

    // --- arithmetic -------------------------------------------------------------------------------
    enum class Arith { Add, Sub, Mul, Div, Min, Max, And, AndNot, Or, Xor };
    // dst = a op b; with SSE dst must be a. AndNot is ~a & b.
    void arith(Arith op, const Xmm& dst, const Xmm& a, const Operand& b) {
        if (sse()) {
            move(dst, a);
            switch (op) {
                case Arith::Add: addpd(dst, b); break;
                case Arith::Sub: subpd(dst, b); break;
                case Arith::Mul: mulpd(dst, b); break;
                case Arith::Div: divpd(dst, b); break;
                case Arith::Min: minpd(dst, b); break;
                case Arith::Max: maxpd(dst, b); break;
                case Arith::And: andpd(dst, b); break;
                case Arith::AndNot: andnpd(dst, b); break;
                case Arith::Or: orpd(dst, b); break;
                case Arith::Xor: xorpd(dst, b); break;
            }
            return;
        }
        switch (op) {
            case Arith::Add: vaddpd(dst, a, b); break;
            case Arith::Sub: vsubpd(dst, a, b); break;
            case Arith::Mul: vmulpd(dst, a, b); break;
            case Arith::Div: vdivpd(dst, a, b); break;
            case Arith::Min: vminpd(dst, a, b); break;
            case Arith::Max: vmaxpd(dst, a, b); break;
            // The 512-bit logic of doubles is AVX-512 DQ; the integer forms are in F.
            case Arith::And: evex() ? vpandq(dst, a, b) : vandpd(dst, a, b); break;
            case Arith::AndNot: evex() ? vpandnq(dst, a, b) : vandnpd(dst, a, b); break;
            case Arith::Or: evex() ? vporq(dst, a, b) : vorpd(dst, a, b); break;
            case Arith::Xor: evex() ? vpxorq(dst, a, b) : vxorpd(dst, a, b); break;
        }
    }

    // dst = all ones where a pred b, else zero (not AVX-512). dst must differ from a and b.
    void compare(Pred pred, const Xmm& dst, const Xmm& a, const Operand& b) {
        if (!sse()) {
            vcmppd(dst, a, b, avxPredicate(pred));
            return;
        }
        if (pred == Pred::Gt || pred == Pred::Ge) {
            // b < a, b <= a
                movapd(dst, b);
            cmppd(dst, a, pred == Pred::Gt ? 1 : 2);
            return;
        }
        movapd(dst, a);
        const uint8_t code = pred == Pred::Eq ? 0 : pred == Pred::Lt ? 1 : pred == Pred::Le ? 2 : pred == Pred::Unord ? 3
                           : pred == Pred::Ne ? 4 : 7;
        cmppd(dst, b, code);
    }
    void compareMask(Pred pred, const Opmask& k, const Xmm& a, const Operand& b) {
        vcmppd(k, a, b, avxPredicate(pred));
    }

    // dst = 1 where the mask is set, else -1: the two differ in the sign bit alone.
    void truth(const Xmm& dst, const Xmm& mask) {
        arith(Arith::AndNot, mask, mask, constant(kSign));
        arith(Arith::Or, dst, mask, constant(kOne));
    }
    void truthMask(const Xmm& dst, const Opmask& k) {
        loadConstant(dst, kMinusOne);
        vblendmpd(dst | k, dst, constant(kOne));
    }

    // dst = mask ? ifTrue : ifFalse (not AVX-512). The mask is temp 0 (SSE4.1's implicit
    // operand) and is clobbered; temp 1 is used by SSE2 and SSE4.1.
    void blend(const Xmm& dst, const Xmm& ifFalse, const Xmm& ifTrue) {
        const Xmm mask = temp(0), t = temp(1);
        if (isa == ExprIsa::Sse2) {
            movapd(t, mask);
            andpd(t, ifTrue);
            andnpd(mask, ifFalse);
            orpd(mask, t);
            move(dst, mask);
        } else if (isa == ExprIsa::Sse41) {
            move(t, ifFalse);
            blendvpd(t, ifTrue);
            move(dst, t);
        } else {
            vblendvpd(dst, ifFalse, ifTrue, mask);
        }
    }

    // Min and max: a < b ? a : b (a > b ? a : b), and a where b is NaN.
    void minMax(bool isMin, const Xmm& a, const Xmm& b) {
        const Arith op = isMin ? Arith::Min : Arith::Max;
        if (evex()) {
            vcmppd(k1, b, b, avxPredicate(Pred::Unord));
            arith(op, temp(1), a, b);
            vblendmpd(a | k1, temp(1), a);
            return;
        }
        compare(Pred::Unord, temp(0), b, b);
        const Xmm m = temp(2);
        arith(op, m, a, b);
        blend(a, m, a);
    }

    void roundTo(const Xmm& a, uint8_t mode) {
        if (evex()) vrndscalepd(a, a, mode);
        else if (sse()) roundpd(a, a, mode);
        else vroundpd(a, a, mode);
    }

    // std::round: t = trunc(a); t + copysign(1, a) where |a - t| >= 0.5, else t.
    void roundHalfAway(const Xmm& a) {
        const Xmm t = temp(1), d = temp(2), s = temp(3);
        if (evex()) {
            vrndscalepd(t, a, 0x0B);
            vsubpd(d, a, t);
            vpandq(d, d, constant(kAbsMask));
            vcmppd(k1, d, constant(kHalf), avxPredicate(Pred::Ge));
            vpandq(s, a, constant(kSign));
            vporq(s, s, constant(kOne));
            vaddpd(t | k1, t, s);
            vmovapd(a, t);
            return;
        }
        move(t, a);
        roundTo(t, 0x0B);
        arith(Arith::Sub, d, a, t);
        arith(Arith::And, d, d, constant(kAbsMask));
        compare(Pred::Ge, temp(0), d, constant(kHalf));
        arith(Arith::And, s, a, constant(kSign));
        arith(Arith::Or, s, s, constant(kOne));
        arith(Arith::Add, s, s, t);
        blend(a, t, s);
    }

    // --- words ------------------------------------------------------------------------------------
    static bool folds(ExprOp op) {
        return op == ExprOp::Add || op == ExprOp::Sub || op == ExprOp::Mul || op == ExprOp::Div ||
               op == ExprOp::Min || op == ExprOp::Max;
    }
    // Min and max fold a number only when it is not NaN (it never is: numbers are decimals).
    static bool takesConstant(const ExprInstr& next, double v) { return folds(next.op) && v == v; }

    void binaryWithConstant(const ExprInstr& in, int slot) {
        const int k = depth - 1;
        for (int u = 0; u < unroll; ++u) {
            const Xmm a = reg(k, u);
            switch (in.op) {
                case ExprOp::Add: arith(Arith::Add, a, a, constant(slot)); break;
                case ExprOp::Sub: arith(Arith::Sub, a, a, constant(slot)); break;
                case ExprOp::Mul: arith(Arith::Mul, a, a, constant(slot)); break;
                case ExprOp::Div: arith(Arith::Div, a, a, constant(slot)); break;
                case ExprOp::Min: arith(Arith::Min, a, a, constant(slot)); break;
                case ExprOp::Max: arith(Arith::Max, a, a, constant(slot)); break;
                default: break;
            }
        }
    }

    void instruction(const ExprInstr& in) {
        switch (in.op) {
            case ExprOp::Value: {
                const int k = pushSlot();
                for (int u = 0; u < unroll; ++u) loadConstant(reg(k, u), constantSlot(in.value));
                return;
            }
            case ExprOp::Load: {
                const int k = pushSlot();
                mov(rax, ptr[rbx + offsetof(ExprRowArgs, streams)]);
                mov(rax, ptr[rax + in.index * 8]);
                for (int u = 0; u < unroll; ++u) loadSamples(reg(k, u), rax, (in.dx + u * lanes) * bps);
                return;
            }
            case ExprOp::ColumnX: {
                const int k = pushSlot();
                const Xmm t = temp(0);
                for (int u = 0; u < unroll; ++u) {
                    const Address base = ptr[rbx + offsetof(ExprRowArgs, xBase) + u * vecBytes];
                    if (sse()) {
                        cvtsi2sd(t, r12);
                        unpcklpd(t, t);
                        movupd(reg(k, u), base);
                        addpd(reg(k, u), t);
                    } else {
                        vcvtsi2sd(Xmm(t.getIdx()), Xmm(t.getIdx()), r12);
                        if (evex()) vbroadcastsd(Zmm(t.getIdx()), Xmm(t.getIdx()));
                        else vbroadcastsd(Ymm(t.getIdx()), Xmm(t.getIdx()));
                        vaddpd(reg(k, u), t, base);
                    }
                }
                return;
            }
            case ExprOp::RowY:
            case ExprOp::Runtime: {
                const int k = pushSlot();
                const size_t at = in.op == ExprOp::RowY ? offsetof(ExprRowArgs, y)
                                                        : offsetof(ExprRowArgs, runtime) + in.index * 64;
                for (int u = 0; u < unroll; ++u) loadVec(reg(k, u), ptr[rbx + at]);
                return;
            }
            case ExprOp::Dup: {
                const int from = depth - 1;
                const int k = pushSlot();
                for (int u = 0; u < unroll; ++u) move(reg(k, u), reg(from, u));
                return;
            }
            case ExprOp::Swap: {
                for (int u = 0; u < unroll; ++u) {
                    move(temp(0), reg(depth - 1, u));
                    move(reg(depth - 1, u), reg(depth - 2, u));
                    move(reg(depth - 2, u), temp(0));
                }
                return;
            }
            default: break;
        }
        if (needsCall(in.op)) {
            callPerLane(in);
            return;
        }
        const int k = depth - in.arity;
        for (int u = 0; u < unroll; ++u) emitWord(in.op, reg(k, u), reg(k + 1, u), reg(k + 2, u));
        shrinkTo(k + 1);
    }

    bool needsCall(ExprOp op) const {
        if (op == ExprOp::Call) return true;
        return isa == ExprIsa::Sse2 && (op == ExprOp::Round || op == ExprOp::Floor || op == ExprOp::Trunc);
    }

    // One word on one unrolled copy: a, b, c are its operands' registers (those beyond its arity
    // are not read); the result goes to a.
    void emitWord(ExprOp op, const Xmm& a, const Xmm& b, const Xmm& c) {
        switch (op) {
            case ExprOp::Add: arith(Arith::Add, a, a, b); return;
            case ExprOp::Sub: arith(Arith::Sub, a, a, b); return;
            case ExprOp::Mul: arith(Arith::Mul, a, a, b); return;
            case ExprOp::Div: arith(Arith::Div, a, a, b); return;
            case ExprOp::Sqrt: sse() ? sqrtpd(a, a) : vsqrtpd(a, a); return;
            case ExprOp::Abs: arith(Arith::And, a, a, constant(kAbsMask)); return;
            case ExprOp::Min: minMax(true, a, b); return;
            case ExprOp::Max: minMax(false, a, b); return;
            case ExprOp::Clamp:
                minMax(false, a, b);
                minMax(true, a, c);
                return;
            case ExprOp::Floor: roundTo(a, 0x09); return;
            case ExprOp::Trunc: roundTo(a, 0x0B); return;
            case ExprOp::Round: roundHalfAway(a); return;
            case ExprOp::Eq: comparison(Pred::Eq, a, b); return;
            case ExprOp::Ne: comparison(Pred::Ne, a, b); return;
            case ExprOp::Le: comparison(Pred::Le, a, b); return;
            case ExprOp::Lt: comparison(Pred::Lt, a, b); return;
            case ExprOp::Ge: comparison(Pred::Ge, a, b); return;
            case ExprOp::Gt: comparison(Pred::Gt, a, b); return;
            case ExprOp::And:
            case ExprOp::Or:
            case ExprOp::AndNot:
            case ExprOp::Xor: logic(op, a, b); return;
            case ExprOp::Select: select(a, b, c); return;
            default: return;
        }
    }

    void comparison(Pred pred, const Xmm& a, const Xmm& b) {
        if (evex()) {
            compareMask(pred, k1, a, b);
            truthMask(a, k1);
            return;
        }
        compare(pred, temp(0), a, b);
        truth(a, temp(0));
    }

    // a > 0 and b > 0 (&), or (|), a > 0 and b <= 0 (&!), and exclusive or: exactly one of
    // a > 0 and b > 0 with neither NaN, which is (a > 0 and b <= 0) or (a <= 0 and b > 0).
    void logic(ExprOp op, const Xmm& a, const Xmm& b) {
        const Pred second = op == ExprOp::AndNot ? Pred::Le : Pred::Gt;
        if (evex()) {
            compareMask(Pred::Gt, k1, a, constant(kZero));
            compareMask(second, k2, b, constant(kZero));
            if (op == ExprOp::Or) korw(k1, k1, k2);
            else if (op == ExprOp::Xor) kxorw(k1, k1, k2);
            else kandw(k1, k1, k2);
            if (op == ExprOp::Xor) {
                compareMask(Pred::Ord, k2, a, b);
                kandw(k1, k1, k2);
            }
            truthMask(a, k1);
            return;
        }
        const Xmm m1 = temp(1), m2 = temp(2);
        compare(Pred::Gt, m1, a, constant(kZero));
        compare(second, m2, b, constant(kZero));
        arith(op == ExprOp::Or ? Arith::Or : op == ExprOp::Xor ? Arith::Xor : Arith::And, m1, m1, m2);
        if (op == ExprOp::Xor) {
            compare(Pred::Ord, m2, a, b);
            arith(Arith::And, m1, m1, m2);
        }
        truth(a, m1);
    }

    // a > 0 ? b : c
    void select(const Xmm& a, const Xmm& b, const Xmm& c) {
        if (evex()) {
            compareMask(Pred::Gt, k1, a, constant(kZero));
            vblendmpd(a | k1, c, b);
            return;
        }
        compare(Pred::Gt, temp(0), a, constant(kZero));
        blend(a, c, b);
    }

    // The word's own function on every lane, as the plain kernel calls it: the stack's registers
    // are saved to their homes (the call may change every vector register), the function runs
    // on each element of the operands' homes and writes into the first operand's home, and the
    // window is reloaded.
    void callPerLane(const ExprInstr& in) {
        const int k = depth - in.arity;
        for (int s = std::max(0, depth - window); s < depth; ++s)
            for (int u = 0; u < unroll; ++u) storeVec(home(s, u), reg(s, u));
        if (!sse()) vzeroupper();
        const int slotBytes = unroll * vecBytes;
        Label lane;
        xor_(ebp, ebp);
        L(lane);
        movsd(xmm0, ptr[r14 + rbp + k * slotBytes]);
        if (in.arity > 1) movsd(xmm1, ptr[r14 + rbp + (k + 1) * slotBytes]);
        else movsd(xmm1, ptr[r15 + kMinusOne * 64]);
        if (in.arity > 2) movsd(xmm2, ptr[r14 + rbp + (k + 2) * slotBytes]);
        else movsd(xmm2, ptr[r15 + kMinusOne * 64]);
        mov(rax, reinterpret_cast<uintptr_t>(in.function));
        call(rax);
        movsd(ptr[r14 + rbp + k * slotBytes], xmm0);
        add(ebp, 8);
        cmp(ebp, slotBytes);
        jb(lane, T_NEAR);
        // Every slot of the new window is in its home now, the result included.
        const int newDepth = k + 1;
        for (int s = std::max(0, newDepth - window); s < newDepth; ++s)
            for (int u = 0; u < unroll; ++u) loadVec(reg(s, u), home(s, u));
        depth = newDepth;
    }

    // --- samples in and out -----------------------------------------------------------------------
    // `lanes` samples at [base + r12 * bps + offset] as doubles in x.
    void loadSamples(const Xmm& x, const Reg64& base, int offset) {
        const RegExp at = base + r12 * bps + offset;
        const Xmm t = temp(0);
        switch (isa) {
            case ExprIsa::Avx512:
                if (bps == 1) vpmovzxbd(Ymm(t.getIdx()), qword[at]);
                else vpmovzxwd(Ymm(t.getIdx()), xword[at]);
                vcvtdq2pd(x, Ymm(t.getIdx()));
                return;
            case ExprIsa::Avx2:
                if (bps == 1) vpmovzxbd(Xmm(t.getIdx()), dword[at]);
                else vpmovzxwd(Xmm(t.getIdx()), qword[at]);
                vcvtdq2pd(x, Xmm(t.getIdx()));
                return;
            case ExprIsa::Sse41:
                // Exactly the two samples: the 64-bit forms, their two low dwords then packed.
                if (bps == 1) pmovzxbq(t, word[at]);
                else pmovzxwq(t, dword[at]);
                pshufd(t, t, 0x08);
                cvtdq2pd(x, t);
                return;
            case ExprIsa::Sse2: {
                const Xmm zero = temp(1);
                pxor(zero, zero);
                if (bps == 1) {
                    movzx(ecx, word[at]);
                    movd(t, ecx);
                    punpcklbw(t, zero);
                } else {
                    movd(t, dword[at]);
                }
                punpcklwd(t, zero);
                cvtdq2pd(x, t);
                return;
            }
        }
    }

    // The result, rounded and clamped as exprSample does it: max(v, 0) (NaN gives 0),
    // min(v, maxvalue), then v + 0.5 truncated.
    void store() {
        mov(rax, ptr[rbx + offsetof(ExprRowArgs, dst)]);
        const Xmm t = temp(1);
        for (int u = 0; u < unroll; ++u) {
            const RegExp at = rax + r12 * bps + u * lanes * bps;
            arith(Arith::Max, t, reg(0, u), constant(kZero));
            arith(Arith::Min, t, t, constant(kMax));
            arith(Arith::Add, t, t, constant(kHalf));
            const Xmm words = Xmm(t.getIdx());
            switch (isa) {
                case ExprIsa::Avx512:
                    vcvttpd2dq(Ymm(t.getIdx()), t);
                    if (bps == 1) vpmovdb(qword[at], Ymm(t.getIdx()));
                    else vpmovdw(xword[at], Ymm(t.getIdx()));
                    break;
                case ExprIsa::Avx2:
                    vcvttpd2dq(words, t);
                    vpackusdw(words, words, words);
                    if (bps == 1) {
                        vpackuswb(words, words, words);
                        vmovd(dword[at], words);
                    } else {
                        vmovq(qword[at], words);
                    }
                    break;
                case ExprIsa::Sse41:
                case ExprIsa::Sse2:
                    cvttpd2dq(words, t);
                    // The two dwords' low words side by side (the values fit in 16 bits).
                    pshuflw(words, words, 0x08);
                    if (bps == 1) {
                        packuswb(words, words);
                        movd(ecx, words);
                        mov(word[at], cx);
                    } else {
                        movd(dword[at], words);
                    }
                    break;
            }
        }
    }
};

// Pages of our own for the code: written while only readable and writable, then made readable
// and executable.
void* mapCode(const uint8_t* bytes, size_t size, size_t& mapped) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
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

std::shared_ptr<const CompiledExpr> compileExpr(const ExprProgram& program, ExprIsa isa, std::string* whyNot) {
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
    std::vector<double> numbers;
    for (const ExprInstr& in : program.code)
        if (in.op == ExprOp::Value &&
            std::none_of(numbers.begin(), numbers.end(), [&](double v) { return std::memcmp(&v, &in.value, 8) == 0; }))
            numbers.push_back(in.value);
    const size_t entries = kFixedSlots + numbers.size();
    out->pool = static_cast<double*>(std::aligned_alloc(64, entries * 64));
    if (!out->pool) return refuse("out of memory");
    const uint64_t sign = 0x8000000000000000ull, absMask = 0x7FFFFFFFFFFFFFFFull;
    double fixed[kFixedSlots] = {0.0, 1.0, -1.0, 0.5, 0, 0, static_cast<double>(program.maxValue())};
    std::memcpy(&fixed[kSign], &sign, 8);
    std::memcpy(&fixed[kAbsMask], &absMask, 8);
    for (size_t e = 0; e < entries; ++e)
        for (int j = 0; j < 8; ++j) out->pool[e * 8 + j] = e < kFixedSlots ? fixed[e] : numbers[e - kFixedSlots];

    try {
        PlainAllocator allocator;
        Codegen gen(program, isa, out->pool, numbers, &allocator);
        gen.generate();
        gen.ready();
        out->mapping = mapCode(gen.getCode(), gen.getSize(), out->mapped);
        if (!out->mapping) return refuse("the code's pages could not be mapped");
        out->size = gen.getSize();
        out->step = gen.step();
    } catch (const Xbyak::Error& e) {
        return refuse(std::string("the assembler failed: ") + e.what());
    } catch (const std::bad_alloc&) {
        return refuse("out of memory");
    }
    out->entry = reinterpret_cast<ExprRowKernel>(out->mapping);
    out->target = isa;
    return out;
}

#else

std::shared_ptr<const CompiledExpr> compileExpr(const ExprProgram&, ExprIsa, std::string* whyNot) {
    if (whyNot) *whyNot = "this build has no expression compiler (it needs x86-64 and xbyak's headers)";
    return nullptr;
}

#endif

}  // namespace Pellix
