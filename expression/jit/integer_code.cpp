/*
 * Emits the machine code of a row kernel that evaluates a program on 16-bit or 32-bit integer
 * lanes. The constants come first: poolOf lays them out, and the constructor rebuilds the same
 * list of numerators so that constantSlot can find a numerator's place. The base's generate() then
 * calls emitStep, which turns the words into instructions on the stack's registers and ends with
 * store. An operator shifts its operands to the plan's scale and leaves its result in its lowest
 * operand's slot. Pool and generator must come from the same program and plan, one that fits
 * accepts.
 */
#if defined(__x86_64__) && defined(PELLIX_HAVE_XBYAK)

#include "expression/jit/integer_code.h"

namespace Pellix {
namespace jit {

using namespace Xbyak;
using namespace Xbyak::util;

namespace {

// The fixed constants at the start of the pool, then the program's numerators.
enum PoolSlot { kZero, kOne, kMinusOne, kMax, kHalf, kFixedSlots };

// vpcmpw / vpcmpd predicates (signed).
constexpr uint8_t kEq = 0, kLt = 1, kLe = 2, kNe = 4, kGe = 5, kGt = 6;

// The cast keeps the low 16 bits, so a word constant must lie in -32768..32767 to keep its value
// as a signed lane.
PoolEntry lanesOf(int32_t v, bool words) {
    return words ? replicated(static_cast<int16_t>(v)) : replicated(v);
}

}  // namespace

// Lists each numerator once, in order of first use: constants 3, 5, 3 give {3, 5}. Round is
// included because its step's constant is the half it adds before shifting. The pool's layout and
// constantSlot both rest on this order.
std::vector<int32_t> IntegerCode::numeratorsOf(const ExprFixedPlan& plan, const ExprProgram& program) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < program.code.size(); ++i)
        if ((program.code[i].op == ExprOp::Value || program.code[i].op == ExprOp::Round) &&
            std::find(out.begin(), out.end(), plan.steps[i].constant) == out.end())
            out.push_back(plan.steps[i].constant);
    return out;
}

std::vector<PoolEntry> IntegerCode::poolOf(const ExprProgram& program, const ExprFixedPlan& plan) {
    const bool words = plan.laneBits == 16;
    // 2^(finalScale-1), so a scale of 3 gives 4. At scale 0 store does not read this entry, and
    // the test avoids a shift by -1.
    const int32_t half = plan.finalScale > 0 ? 1 << (plan.finalScale - 1) : 0;
    // The order is that of PoolSlot, whose values serve as indices into this list.
    std::vector<PoolEntry> pool = {lanesOf(0, words), lanesOf(1, words), lanesOf(-1, words),
                                   lanesOf(program.maxValue(), words), lanesOf(half, words)};
    for (int32_t v : numeratorsOf(plan, program)) pool.push_back(lanesOf(v, words));
    return pool;
}

bool IntegerCode::fits(const ExprFixedPlan& plan, ExprIsa isa) {
    return plan.usable && (plan.laneBits == 16 || isa != ExprIsa::Sse2);
}

// The plan is kept by reference and must outlive the generation of the code.
IntegerCode::IntegerCode(const ExprProgram& program, const ExprFixedPlan& plan, ExprIsa isa, const PoolEntry* pool,
                         Allocator* allocator)
    : StackCode(program, isa, pool, plan.laneBits / 8, allocator), plan(plan), words(plan.laneBits == 16),
      numbers(numeratorsOf(plan, program)) {}

// With numbers {3, 5}, 5 gives slot 5 + 1 = 6. A value that is not in the list would give a slot
// past the pool's end, so ask only for constants of Value and Round steps.
int IntegerCode::constantSlot(int32_t v) const {
    return static_cast<int>(kFixedSlots + (std::find(numbers.begin(), numbers.end(), v) - numbers.begin()));
}

void IntegerCode::emitStep() {
    for (size_t i = 0; i < p.code.size(); ++i) instruction(p.code[i], plan.steps[i]);
    store();
}

// dst = a op b in the lanes; with SSE dst must be a. AndNot is ~a & b; Greater and Equal give
// all ones where a > b (a == b). Not for AVX-512, whose comparisons give masks and whose logic
// has other names.
void IntegerCode::op(Op o, const Xmm& dst, const Xmm& a, const Operand& b) {
    if (sse()) {
        // SSE instructions overwrite their first operand, so a is copied first. That happens
        // before b is read, so b must not be dst unless a is dst as well. A b in memory must be
        // 16-byte aligned.
        move(dst, a);
        switch (o) {
            case Op::Add: words ? paddw(dst, b) : paddd(dst, b); break;
            case Op::Sub: words ? psubw(dst, b) : psubd(dst, b); break;
            case Op::Mul: words ? pmullw(dst, b) : pmulld(dst, b); break;
            case Op::Min: words ? pminsw(dst, b) : pminsd(dst, b); break;
            case Op::Max: words ? pmaxsw(dst, b) : pmaxsd(dst, b); break;
            case Op::And: pand(dst, b); break;
            case Op::AndNot: pandn(dst, b); break;
            case Op::Or: por(dst, b); break;
            case Op::Xor: pxor(dst, b); break;
            case Op::Greater: words ? pcmpgtw(dst, b) : pcmpgtd(dst, b); break;
            case Op::Equal: words ? pcmpeqw(dst, b) : pcmpeqd(dst, b); break;
        }
        return;
    }
    switch (o) {
        case Op::Add: words ? vpaddw(dst, a, b) : vpaddd(dst, a, b); break;
        case Op::Sub: words ? vpsubw(dst, a, b) : vpsubd(dst, a, b); break;
        case Op::Mul: words ? vpmullw(dst, a, b) : vpmulld(dst, a, b); break;
        case Op::Min: words ? vpminsw(dst, a, b) : vpminsd(dst, a, b); break;
        case Op::Max: words ? vpmaxsw(dst, a, b) : vpmaxsd(dst, a, b); break;
        case Op::And: vpand(dst, a, b); break;
        case Op::AndNot: vpandn(dst, a, b); break;
        case Op::Or: vpor(dst, a, b); break;
        case Op::Xor: vpxor(dst, a, b); break;
        case Op::Greater: words ? vpcmpgtw(dst, a, b) : vpcmpgtd(dst, a, b); break;
        case Op::Equal: words ? vpcmpeqw(dst, a, b) : vpcmpeqd(dst, a, b); break;
    }
}

void IntegerCode::shiftLeft(const Xmm& x, int n) {
    if (n == 0) return;
    if (sse()) words ? psllw(x, n) : pslld(x, n);
    else words ? vpsllw(x, x, n) : vpslld(x, x, n);
}

// The shift keeps the sign and rounds toward minus infinity, which Floor relies on: -5 at scale 1
// is -2.5, and -5 >> 1 = -3. Trunc and Round shift magnitudes instead.
void IntegerCode::shiftRight(const Xmm& x, int n) {
    if (n == 0) return;
    if (sse()) words ? psraw(x, n) : psrad(x, n);
    else words ? vpsraw(x, x, n) : vpsrad(x, x, n);
}

void IntegerCode::absolute(const Xmm& x) {
    if (isa == ExprIsa::Sse2) {
        // (x ^ s) - s with s the sign of x in every bit.
        const Xmm s = temp(0);
        // -5 gives s = -1, then -5 ^ -1 = 4 and 4 - (-1) = 5. temp(0) is lost, so callers keep
        // nothing there.
        movdqa(s, x);
        psraw(s, 15);
        pxor(x, s);
        psubw(x, s);
    } else if (sse()) {
        words ? pabsw(x, x) : pabsd(x, x);
    } else {
        words ? vpabsw(x, x) : vpabsd(x, x);
    }
}

void IntegerCode::compareMask(const Opmask& k, const Xmm& a, const Operand& b, uint8_t predicate) {
    words ? vpcmpw(k, a, b, predicate) : vpcmpd(k, a, b, predicate);
}

// dst = 1 where the mask is all ones, -1 where it is zero: ~m | 1. With `inverted`, the mask
// says where the condition fails: m | 1.
void IntegerCode::truth(const Xmm& dst, const Xmm& mask, bool inverted) {
    if (!inverted) op(Op::Xor, mask, mask, entry(kMinusOne));
    op(Op::Or, mask, mask, entry(kOne));
    move(dst, mask);
}

void IntegerCode::truthMask(const Xmm& dst, const Opmask& k) {
    // The blend reads dst for the lanes whose bit is clear, so dst must hold -1 first. The
    // compare's operands may be overwritten by now, since k holds the outcome.
    vmovdqa64(dst, entry(kMinusOne));
    words ? vpblendmw(dst | k, dst, entry(kOne)) : vpblendmd(dst | k, dst, entry(kOne));
}

void IntegerCode::instruction(const ExprInstr& in, const FixedStep& step) {
    switch (in.op) {
        case ExprOp::Value: {
            const int k = pushSlot();
            for (int u = 0; u < unroll; ++u) loadVec(reg(k, u), entry(constantSlot(step.constant)));
            return;
        }
        case ExprOp::Load: {
            const int k = pushSlot();
            streamBase(in.index);
            for (int u = 0; u < unroll; ++u) loadSamples(reg(k, u), (in.dx + u * lanes) * bps);
            return;
        }
        case ExprOp::Dup: dup(); return;
        case ExprOp::Swap: swap(); return;
        default: break;
    }
    const int k = depth - in.arity;
    for (int u = 0; u < unroll; ++u) {
        // A word of one or two operands must leave the rest of a, b, c alone: register numbers
        // wrap around the window, so those can hold live values of deeper slots.
        const Xmm a = reg(k, u), b = reg(k + 1, u), c = reg(k + 2, u);
        const Xmm operands[3] = {a, b, c};
        // Operands of different scales must meet before they are combined: 1 at scale 1 plus 3 at
        // scale 3 becomes 4 + 3 = 7, which is 7/8.
        for (int i = 0; i < in.arity; ++i) shiftLeft(operands[i], step.shift[i]);
        emitWord(in.op, step, a, b, c);
    }
    // This waits until all copies are done, since reloading deeper slots can overwrite the
    // registers of b and c.
    shrinkTo(k + 1);
}

// One word on one unrolled copy, its operands already at the word's scale; the result goes to a.
void IntegerCode::emitWord(ExprOp o, const FixedStep& step, const Xmm& a, const Xmm& b, const Xmm& c) {
    const Xmm t0 = temp(0), t1 = temp(1), t2 = temp(2);
    switch (o) {
        case ExprOp::Add: op(Op::Add, a, a, b); return;
        case ExprOp::Sub: op(Op::Sub, a, a, b); return;
        case ExprOp::Mul: op(Op::Mul, a, a, b); return;
        // b is not read: 5 at scale 1 divided by 4 stays 5 and now counts at scale 3, so 2.5
        // becomes 0.625.
        case ExprOp::Div: return;  // by 2^k: the scale alone changes
        case ExprOp::Abs: absolute(a); return;
        case ExprOp::Min: op(Op::Min, a, a, b); return;
        case ExprOp::Max: op(Op::Max, a, a, b); return;
        case ExprOp::Clamp:
            // The minimum comes last, so if the bounds are crossed the upper one wins: 5 with
            // bounds 8 and 3 gives 3.
            op(Op::Max, a, a, b);
            op(Op::Min, a, a, c);
            return;
        case ExprOp::Floor: shiftRight(a, step.rightShift); return;
        case ExprOp::Trunc:
        case ExprOp::Round: {
            if (step.rightShift == 0) return;
            // s = the sign of a in every bit; |a| (+ half) >> shift, then (r ^ s) - s.
            const Xmm s = temp(3);
            // The sign is taken before absolute destroys it, and kept in temp(3) because absolute
            // may use temp(0). For -5 shifted by 1, Round with a half of 1 gives (5 + 1) >> 1 = 3,
            // then (3 ^ -1) + 1 = -3; Trunc gives 2, then -2.
            move(s, a);
            shiftRight(s, words ? 15 : 31);
            absolute(a);
            if (o == ExprOp::Round) op(Op::Add, a, a, entry(constantSlot(step.constant)));
            shiftRight(a, step.rightShift);
            if (evex()) vpxorq(a, a, s);
            else op(Op::Xor, a, a, s);
            op(Op::Sub, a, a, s);
            return;
        }
        case ExprOp::Eq:
        case ExprOp::Ne:
        case ExprOp::Le:
        case ExprOp::Lt:
        case ExprOp::Ge:
        case ExprOp::Gt: {
            if (evex()) {
                const uint8_t pred = o == ExprOp::Eq ? kEq : o == ExprOp::Ne ? kNe : o == ExprOp::Le ? kLe
                                   : o == ExprOp::Lt ? kLt : o == ExprOp::Ge ? kGe : kGt;
                compareMask(k1, a, b, pred);
                truthMask(a, k1);
                return;
            }
            // a > b (Gt, and inverted Le), b > a (Lt, and inverted Ge), a == b (Eq, inverted Ne).
            const bool swapped = o == ExprOp::Lt || o == ExprOp::Ge;
            // Integers have no unordered case, so Le is exactly the opposite of Gt: for 2 <= 3, 2
            // > 3 gives mask 0, and 0 | 1 = 1.
            const bool inverted = o == ExprOp::Le || o == ExprOp::Ge || o == ExprOp::Ne;
            const bool equal = o == ExprOp::Eq || o == ExprOp::Ne;
            op(equal ? Op::Equal : Op::Greater, t0, swapped ? b : a, swapped ? a : b);
            truth(a, t0, inverted);
            return;
        }
        case ExprOp::And:
        case ExprOp::Or:
        case ExprOp::AndNot:
        case ExprOp::Xor: {
            // No NaN can arise: each operand counts by its sign alone.
            if (evex()) {
                compareMask(k1, a, entry(kZero), kGt);
                compareMask(k2, b, entry(kZero), kGt);
                if (o == ExprOp::And) kandd(k1, k1, k2);
                else if (o == ExprOp::Or) kord(k1, k1, k2);
                else if (o == ExprOp::Xor) kxord(k1, k1, k2);
                else kandnd(k1, k2, k1);
                truthMask(a, k1);
                return;
            }
            op(Op::Greater, t1, a, entry(kZero));
            op(Op::Greater, t2, b, entry(kZero));
            if (o == ExprOp::AndNot) {
                // pandn inverts its first operand, so the mask of b stands first.
                op(Op::AndNot, t2, t2, t1);  // a > 0 and not b > 0
                truth(a, t2, false);
                return;
            }
            op(o == ExprOp::And ? Op::And : o == ExprOp::Or ? Op::Or : Op::Xor, t1, t1, t2);
            truth(a, t1, false);
            return;
        }
        case ExprOp::Select: {
            // a > 0 ? b : c
            if (evex()) {
                compareMask(k1, a, entry(kZero), kGt);
                words ? vpblendmw(a | k1, c, b) : vpblendmd(a | k1, c, b);
                return;
            }
            op(Op::Greater, t0, a, entry(kZero));
            if (isa == ExprIsa::Sse2) {
                // The mask is copied to t1 before pandn consumes it in t0: (mask & b) | (~mask &
                // c).
                movdqa(t1, t0);
                pand(t1, b);
                pandn(t0, c);
                por(t0, t1);
                move(a, t0);
            } else if (isa == ExprIsa::Sse41) {
                // pblendvb takes its mask from xmm0 without naming it, so t0 must be temp(0). b
                // replaces c where the mask is set.
                move(t1, c);
                pblendvb(t1, b);
                move(a, t1);
            } else {
                vpblendvb(a, c, b, t0);
            }
            return;
        }
        default: return;
    }
}

// `lanes` samples at [rax + r12 * bps + offset] widened into the lanes; exactly those bytes are
// read.
void IntegerCode::loadSamples(const Xmm& x, int offset) {
    const RegExp at = rax + r12 * bps + offset;
    if (words && bps == 2) {
        // Words above the largest sample read as the largest (unsigned minimum; SSE2 has none
        // and subtracts what lies above instead), so that every lane holds a sample of the plan.
        loadVec(x, ptr[at]);
        if (!p.clampsReads()) return;
        if (isa == ExprIsa::Sse2) {
            // With a largest sample of 1023, 1030 leaves 7 above it and 1030 - 7 = 1023, while 5
            // saturates to 0 and stays 5.
            movdqa(temp(0), x);
            psubusw(temp(0), entry(kMax));
            psubw(x, temp(0));
        } else if (sse()) {
            pminuw(x, entry(kMax));
        } else {
            vpminuw(x, x, entry(kMax));
        }
        return;
    }
    if (words) {
        switch (isa) {
            case ExprIsa::Avx512: vpmovzxbw(x, yword[at]); return;
            case ExprIsa::Avx2: vpmovzxbw(x, xword[at]); return;
            case ExprIsa::Sse41: pmovzxbw(x, qword[at]); return;
            case ExprIsa::Sse2:
                movq(x, qword[at]);
                pxor(temp(0), temp(0));
                punpcklbw(x, temp(0));
                return;
        }
    }
    switch (isa) {
        case ExprIsa::Avx512: bps == 1 ? vpmovzxbd(x, xword[at]) : vpmovzxwd(x, yword[at]); break;
        case ExprIsa::Avx2: bps == 1 ? vpmovzxbd(x, qword[at]) : vpmovzxwd(x, xword[at]); break;
        default: bps == 1 ? pmovzxbd(x, dword[at]) : pmovzxwd(x, qword[at]); break;
    }
    // Widened samples are never negative in 32 bits, so the signed minimum serves here, unlike for
    // full words above.
    if (p.clampsReads()) op(Op::Min, x, x, entry(kMax));
}

// (v + 2^(s-1)) >> s, clamped to 0..maxvalue and narrowed to the samples. To bytes the packs'
// saturation is the clamp.
void IntegerCode::store() {
    // rax no longer holds a stream's base from here on. The loop takes whole steps, so the last
    // one can write past count, and the row needs room for that.
    mov(rax, ptr[rbx + offsetof(ExprRowArgs, dst)]);
    const int s = plan.finalScale;
    for (int u = 0; u < unroll; ++u) {
        const RegExp at = rax + r12 * bps + u * lanes * bps;
        const Xmm v = reg(0, u);
        const Xmm vx = Xmm(v.getIdx());
        const Ymm vy = Ymm(v.getIdx());
        const Xmm t = temp(1);
        if (s > 0) {
            op(Op::Add, v, v, entry(kHalf));
            shiftRight(v, s);
        }
        if (bps == 1) {
            switch (isa) {
                case ExprIsa::Avx512:
                    if (words) {
                        // The narrowing reads its input as unsigned, so a negative value would
                        // come out as 255 if it were not raised to 0 first.
                        vpmaxsw(v, v, entry(kZero));
                        vpmovuswb(Ymm(t.getIdx()), v);
                        vmovdqu(yword[at], Ymm(t.getIdx()));
                    } else {
                        vpmaxsd(v, v, entry(kZero));
                        vpmovusdb(Xmm(t.getIdx()), v);
                        vmovdqu(xword[at], Xmm(t.getIdx()));
                    }
                    break;
                case ExprIsa::Avx2:
                    // The packs work within each 128-bit half; vpermq puts the halves' results together.
                    if (words) {
                        vpackuswb(vy, vy, vy);
                        vpermq(vy, vy, 0xD8);
                        vmovdqu(xword[at], vx);
                    } else {
                        // The signed pack comes first: 70000 becomes 32767 and then 255, -70000
                        // becomes -32768 and then 0. After the vpermq all eight words are in the
                        // low half, so the second pack needs no permute.
                        vpackssdw(vy, vy, vy);
                        vpermq(vy, vy, 0xD8);
                        vpackuswb(vx, vx, vx);
                        vmovq(qword[at], vx);
                    }
                    break;
                default:
                    if (words) {
                        packuswb(v, v);
                        movq(qword[at], v);
                    } else {
                        packssdw(v, v);
                        packuswb(v, v);
                        movd(dword[at], v);
                    }
                    break;
            }
            continue;
        }
        // The largest sample may be below what the narrowing saturates at, such as 1023, so the
        // clamp is explicit.
        op(Op::Max, v, v, entry(kZero));
        op(Op::Min, v, v, entry(kMax));
        if (words) {
            storeVec(ptr[at], v);
            continue;
        }
        switch (isa) {
            case ExprIsa::Avx512:
                vpmovdw(Ymm(t.getIdx()), v);
                vmovdqu(yword[at], Ymm(t.getIdx()));
                break;
            case ExprIsa::Avx2:
                // The unsigned pack keeps values up to 65535, where the signed one would stop at
                // 32767.
                vpackusdw(vy, vy, vy);
                vpermq(vy, vy, 0xD8);
                vmovdqu(xword[at], vx);
                break;
            default:
                packusdw(v, v);
                movq(qword[at], v);
                break;
        }
    }
}

}  // namespace jit
}  // namespace Pellix

#endif
