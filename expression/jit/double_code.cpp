#if defined(__x86_64__) && defined(PELLIX_HAVE_XBYAK)

#include "expression/jit/double_code.h"

#include <cmath>

namespace Pellix {
namespace jit {

using namespace Xbyak;
using namespace Xbyak::util;

namespace {

// The fixed constants at the start of the pool, then the program's numbers.
enum PoolSlot { kZero, kOne, kMinusOne, kHalf, kSign, kAbsMask, kMax, kFixedSlots };

uint8_t avxPredicate(int pred) {
    // Eq, Ne, Lt, Le, Gt, Ge, Unord, Ord: EQ_OQ, NEQ_UQ (true for NaN, as C's != is), LT_OQ,
    // LE_OQ, GT_OQ, GE_OQ, UNORD_Q, ORD_Q.
    static const uint8_t codes[] = {0x00, 0x04, 0x11, 0x12, 0x1E, 0x1D, 0x03, 0x07};
    return codes[pred];
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// 1 / c when dividing by c is multiplying by it for every dividend: c a power of two whose
// reciprocal is finite (both are then the exact quotient, rounded once the same way); else 0.
double exactReciprocal(double c) {
    int exponent = 0;
    if (!(c > 0) || std::frexp(c, &exponent) != 0.5) return 0;
    const double r = 1.0 / c;
    return std::isfinite(r) ? r : 0;
}

}  // namespace

std::vector<double> DoubleCode::numbersOf(const ExprProgram& program) {
    std::vector<double> out;
    auto add = [&out](double v) {
        if (std::none_of(out.begin(), out.end(), [v](double w) { return sameBits(v, w); })) out.push_back(v);
    };
    for (size_t i = 0; i < program.code.size(); ++i) {
        if (program.code[i].op != ExprOp::Value) continue;
        add(program.code[i].value);
        if (i + 1 < program.code.size() && program.code[i + 1].op == ExprOp::Div &&
            exactReciprocal(program.code[i].value) != 0)
            add(exactReciprocal(program.code[i].value));
    }
    return out;
}

std::vector<PoolEntry> DoubleCode::poolOf(const ExprProgram& program) {
    const uint64_t sign = 0x8000000000000000ull, absMask = 0x7FFFFFFFFFFFFFFFull;
    std::vector<PoolEntry> pool = {replicated(0.0), replicated(1.0), replicated(-1.0), replicated(0.5),
                                   replicated(sign), replicated(absMask),
                                   replicated(static_cast<double>(program.maxValue()))};
    for (double v : numbersOf(program)) pool.push_back(replicated(v));
    return pool;
}

DoubleCode::DoubleCode(const ExprProgram& program, ExprIsa isa, const PoolEntry* pool, Allocator* allocator)
    : StackCode(program, isa, pool, 8, allocator), numbers(numbersOf(program)) {}

int DoubleCode::constantSlot(double v) const {
    for (size_t i = 0; i < numbers.size(); ++i)
        if (sameBits(numbers[i], v)) return static_cast<int>(kFixedSlots + i);
    return kZero;  // not reached: every number of the program is in the pool
}

// A pool entry as an operand: the whole vector, or one element broadcast with EVEX.
Address DoubleCode::constant(int slot) const { return evex() ? ptr_b[r15 + slot * 64] : entry(slot); }

void DoubleCode::loadConstant(const Xmm& x, int slot) {
    if (evex()) vbroadcastsd(Zmm(x.getIdx()), ptr[r15 + slot * 64]);
    else if (sse()) movapd(x, entry(slot));
    else vmovapd(x, entry(slot));
}

void DoubleCode::emitStep() {
    for (size_t i = 0; i < p.code.size(); ++i) {
        const ExprInstr& in = p.code[i];
        // A number that is the second operand of an arithmetic word becomes that word's memory
        // operand. Min and max take it so only when it is not NaN (numbers never are).
        const bool folds = i + 1 < p.code.size() && in.value == in.value &&
                           (p.code[i + 1].op == ExprOp::Add || p.code[i + 1].op == ExprOp::Sub ||
                            p.code[i + 1].op == ExprOp::Mul || p.code[i + 1].op == ExprOp::Div ||
                            p.code[i + 1].op == ExprOp::Min || p.code[i + 1].op == ExprOp::Max);
        if (in.op == ExprOp::Value && folds) {
            // Dividing by a power of two is multiplying by its reciprocal, and far quicker.
            const double reciprocal = exactReciprocal(in.value);
            if (p.code[i + 1].op == ExprOp::Div && reciprocal != 0) {
                ExprInstr times = p.code[i + 1];
                times.op = ExprOp::Mul;
                binaryWithConstant(times, constantSlot(reciprocal));
            } else {
                binaryWithConstant(p.code[i + 1], constantSlot(in.value));
            }
            ++i;
            continue;
        }
        instruction(in);
    }
    store();
}

// dst = a op b; with SSE dst must be a. AndNot is ~a & b.
void DoubleCode::arith(Arith op, const Xmm& dst, const Xmm& a, const Operand& b) {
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

// dst = all ones where a pred b, else zero (not AVX-512). dst must differ from a and b. The
// legacy encoding has predicates 0 to 7 only: greater-than and greater-or-equal are less-than and
// less-or-equal with the operands exchanged there.
void DoubleCode::compare(Pred pred, const Xmm& dst, const Xmm& a, const Operand& b) {
    if (!sse()) {
        vcmppd(dst, a, b, avxPredicate(static_cast<int>(pred)));
        return;
    }
    if (pred == Pred::Gt || pred == Pred::Ge) {
        movapd(dst, b);
        cmppd(dst, a, pred == Pred::Gt ? 1 : 2);
        return;
    }
    movapd(dst, a);
    const uint8_t code = pred == Pred::Eq ? 0 : pred == Pred::Lt ? 1 : pred == Pred::Le ? 2 : pred == Pred::Unord ? 3
                       : pred == Pred::Ne ? 4 : 7;
    cmppd(dst, b, code);
}

// dst = 1 where the mask is set, else -1: the two differ in the sign bit alone.
void DoubleCode::truth(const Xmm& dst, const Xmm& mask) {
    arith(Arith::AndNot, mask, mask, constant(kSign));
    arith(Arith::Or, dst, mask, constant(kOne));
}

void DoubleCode::truthMask(const Xmm& dst, const Opmask& k) {
    loadConstant(dst, kMinusOne);
    vblendmpd(dst | k, dst, constant(kOne));
}

// dst = mask ? ifTrue : ifFalse (not AVX-512). The mask is temp 0 (SSE4.1's implicit operand) and
// is clobbered; SSE2 and SSE4.1 use temp 1 as well.
void DoubleCode::blend(const Xmm& dst, const Xmm& ifFalse, const Xmm& ifTrue) {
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

// Min and max: a < b ? a : b (a > b ? a : b), which is minpd's (maxpd's) choice, and a where b
// is NaN.
void DoubleCode::minMax(bool isMin, const Xmm& a, const Xmm& b) {
    const Arith op = isMin ? Arith::Min : Arith::Max;
    if (evex()) {
        vcmppd(k1, b, b, avxPredicate(static_cast<int>(Pred::Unord)));
        arith(op, temp(1), a, b);
        vblendmpd(a | k1, temp(1), a);
        return;
    }
    compare(Pred::Unord, temp(0), b, b);
    const Xmm m = temp(2);
    arith(op, m, a, b);
    blend(a, m, a);
}

void DoubleCode::roundTo(const Xmm& a, uint8_t mode) {
    if (evex()) vrndscalepd(a, a, mode);
    else if (sse()) roundpd(a, a, mode);
    else vroundpd(a, a, mode);
}

// std::round: t = trunc(a); t + copysign(1, a) where |a - t| >= 0.5, else t. a - t is exact, and
// so is the addition, for every a (from 2^52 on, a has no fraction and a - t is 0).
void DoubleCode::roundHalfAway(const Xmm& a) {
    const Xmm t = temp(1), d = temp(2), s = temp(3);
    if (evex()) {
        vrndscalepd(t, a, 0x0B);
        vsubpd(d, a, t);
        vpandq(d, d, constant(kAbsMask));
        vcmppd(k1, d, constant(kHalf), avxPredicate(static_cast<int>(Pred::Ge)));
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

void DoubleCode::binaryWithConstant(const ExprInstr& in, int slot) {
    static const Arith kOps[] = {Arith::Add, Arith::Sub, Arith::Mul, Arith::Div, Arith::Min, Arith::Max};
    const ExprOp ops[] = {ExprOp::Add, ExprOp::Sub, ExprOp::Mul, ExprOp::Div, ExprOp::Min, ExprOp::Max};
    const Arith op = kOps[std::find(std::begin(ops), std::end(ops), in.op) - std::begin(ops)];
    for (int u = 0; u < unroll; ++u) arith(op, reg(depth - 1, u), reg(depth - 1, u), constant(slot));
}

void DoubleCode::instruction(const ExprInstr& in) {
    switch (in.op) {
        case ExprOp::Value: {
            const int k = pushSlot();
            for (int u = 0; u < unroll; ++u) loadConstant(reg(k, u), constantSlot(in.value));
            return;
        }
        case ExprOp::Load: {
            const int k = pushSlot();
            streamBase(in.index);
            for (int u = 0; u < unroll; ++u) loadSamples(reg(k, u), (in.dx + u * lanes) * bps);
            return;
        }
        case ExprOp::ColumnX: {
            // The first column of the call plus the index of the step plus the lane.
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
            const size_t at =
                in.op == ExprOp::RowY ? offsetof(ExprRowArgs, y) : offsetof(ExprRowArgs, runtime) + in.index * 64;
            for (int u = 0; u < unroll; ++u) loadVec(reg(k, u), ptr[rbx + at]);
            return;
        }
        case ExprOp::Dup: dup(); return;
        case ExprOp::Swap: swap(); return;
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

bool DoubleCode::needsCall(ExprOp op) const {
    if (op == ExprOp::Call) return true;
    // SSE2 has no rounding instruction.
    return isa == ExprIsa::Sse2 && (op == ExprOp::Round || op == ExprOp::Floor || op == ExprOp::Trunc);
}

// One word on one unrolled copy: a, b, c are its operands' registers (those beyond its arity are
// not read); the result goes to a.
void DoubleCode::emitWord(ExprOp op, const Xmm& a, const Xmm& b, const Xmm& c) {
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

void DoubleCode::comparison(Pred pred, const Xmm& a, const Xmm& b) {
    if (evex()) {
        vcmppd(k1, a, b, avxPredicate(static_cast<int>(pred)));
        truthMask(a, k1);
        return;
    }
    compare(pred, temp(0), a, b);
    truth(a, temp(0));
}

// a > 0 and b > 0 (&), or (|), a > 0 and b <= 0 (&!), and exclusive or: exactly one of a > 0 and
// b > 0 with neither NaN, which is (a > 0 and b <= 0) or (a <= 0 and b > 0).
void DoubleCode::logic(ExprOp op, const Xmm& a, const Xmm& b) {
    const Pred second = op == ExprOp::AndNot ? Pred::Le : Pred::Gt;
    if (evex()) {
        vcmppd(k1, a, constant(kZero), avxPredicate(static_cast<int>(Pred::Gt)));
        vcmppd(k2, b, constant(kZero), avxPredicate(static_cast<int>(second)));
        if (op == ExprOp::Or) korw(k1, k1, k2);
        else if (op == ExprOp::Xor) kxorw(k1, k1, k2);
        else kandw(k1, k1, k2);
        if (op == ExprOp::Xor) {
            vcmppd(k2, a, b, avxPredicate(static_cast<int>(Pred::Ord)));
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
void DoubleCode::select(const Xmm& a, const Xmm& b, const Xmm& c) {
    if (evex()) {
        vcmppd(k1, a, constant(kZero), avxPredicate(static_cast<int>(Pred::Gt)));
        vblendmpd(a | k1, c, b);
        return;
    }
    compare(Pred::Gt, temp(0), a, constant(kZero));
    blend(a, c, b);
}

// The word's own function on every lane, as the plain kernel calls it: the stack's registers are
// saved to their homes (the call may change every vector register), the function runs on each
// element of the operands' homes and writes into the first operand's home, and the window is
// reloaded.
void DoubleCode::callPerLane(const ExprInstr& in) {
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

// `lanes` samples at [rax + r12 * bps + offset] as doubles in x; exactly those bytes are read.
void DoubleCode::loadSamples(const Xmm& x, int offset) {
    const RegExp at = rax + r12 * bps + offset;
    const Xmm t = temp(0);
    switch (isa) {
        case ExprIsa::Avx512:
            if (bps == 1) vpmovzxbd(Ymm(t.getIdx()), qword[at]);
            else vpmovzxwd(Ymm(t.getIdx()), xword[at]);
            vcvtdq2pd(x, Ymm(t.getIdx()));
            break;
        case ExprIsa::Avx2:
            if (bps == 1) vpmovzxbd(Xmm(t.getIdx()), dword[at]);
            else vpmovzxwd(Xmm(t.getIdx()), qword[at]);
            vcvtdq2pd(x, Xmm(t.getIdx()));
            break;
        case ExprIsa::Sse41:
            // The 64-bit forms read exactly two samples; their low dwords are then packed.
            if (bps == 1) pmovzxbq(t, word[at]);
            else pmovzxwq(t, dword[at]);
            pshufd(t, t, 0x08);
            cvtdq2pd(x, t);
            break;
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
            break;
        }
    }
    // A word above the largest sample reads as the largest.
    if (p.clampsReads()) arith(Arith::Min, x, x, constant(kMax));
}

// The result, rounded and clamped as sampleOf does it: max(v, 0) (NaN gives 0), min(v, maxvalue),
// then v + 0.5 truncated.
void DoubleCode::store() {
    mov(rax, ptr[rbx + offsetof(ExprRowArgs, dst)]);
    const Xmm t = temp(1);
    const Xmm narrow = Xmm(t.getIdx());
    for (int u = 0; u < unroll; ++u) {
        const RegExp at = rax + r12 * bps + u * lanes * bps;
        arith(Arith::Max, t, reg(0, u), constant(kZero));
        arith(Arith::Min, t, t, constant(kMax));
        arith(Arith::Add, t, t, constant(kHalf));
        switch (isa) {
            case ExprIsa::Avx512:
                vcvttpd2dq(Ymm(t.getIdx()), t);
                // The narrowing moves into memory are far slower than into a register.
                if (bps == 1) {
                    vpmovdb(narrow, Ymm(t.getIdx()));
                    vmovq(qword[at], narrow);
                } else {
                    vpmovdw(narrow, Ymm(t.getIdx()));
                    vmovdqu(xword[at], narrow);
                }
                break;
            case ExprIsa::Avx2:
                vcvttpd2dq(narrow, t);
                vpackusdw(narrow, narrow, narrow);
                if (bps == 1) {
                    vpackuswb(narrow, narrow, narrow);
                    vmovd(dword[at], narrow);
                } else {
                    vmovq(qword[at], narrow);
                }
                break;
            case ExprIsa::Sse41:
            case ExprIsa::Sse2:
                cvttpd2dq(narrow, t);
                // The two dwords' low words side by side (the values fit in 16 bits).
                pshuflw(narrow, narrow, 0x08);
                if (bps == 1) {
                    packuswb(narrow, narrow);
                    movd(ecx, narrow);
                    mov(word[at], cx);
                } else {
                    movd(dword[at], narrow);
                }
                break;
        }
    }
}

}  // namespace jit
}  // namespace Pellix

#endif
