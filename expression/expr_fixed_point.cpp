/*
 * Decides whether an ExprProgram can run on integers by replaying its instructions over ranges in
 * place of numbers. A stack holds, for each slot, the least and greatest numerator it may have and
 * its scale; an instruction takes its operands' ranges, records the shifts it needs in its
 * FixedStep and pushes the range of its result. The largest magnitude met on the way, shifted
 * operands and rounding sums included, picks 16-bit or 32-bit lanes. The first step that cannot be
 * kept exact, or would not fit, ends the planning with a plan whose usable is false.
 */
#include "expression/expr_fixed_point.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Pellix {

namespace {

constexpr int32_t kMaxScale = 16;
// Limits on the magnitude, so -2^31 and -32768 are out as well and a numerator that passes can be
// negated in its lane.
constexpr int64_t kLimit32 = 2147483647;
constexpr int64_t kLimit16 = 32767;

// A value on the stack: numerators from lo to hi at scale s (the value is numerator / 2^s).
struct Range {
    int64_t lo = 0, hi = 0;
    int32_t s = 0;
    // Set for a number's own range and carried along by dup and swap; computed results lack it.
    // Div asks for it, so "x 4 /" can be planned but "x 2 2 * /" cannot.
    bool isConstant = false;
    double constant = 0;
};

// Good for one run(): stack and most gather over the program and are not reset. It keeps a
// reference to the program, which must outlive it.
class Planner {
public:
    explicit Planner(const ExprProgram& p) : program(p) {}

    // With maxValue() 255, "x y + 2 /" gives 0..510 at scale 0, then the same numerators at scale
    // 1; the final rounding adds 1, most becomes 511, and 16-bit lanes are enough.
    ExprFixedPlan run() {
        ExprFixedPlan plan;
        plan.steps.resize(program.code.size());
        for (size_t i = 0; i < program.code.size(); ++i)
            if (!step(program.code[i], plan.steps[i])) return ExprFixedPlan{};
        if (stack.size() != 1) return ExprFixedPlan{};
        const Range& r = stack.back();
        // The rounding adds half a unit of the last place before the shift.
        if (r.s > 0 && !note(r.hi + (int64_t(1) << (r.s - 1)))) return ExprFixedPlan{};
        // push() has already checked this bound, so the answer is not needed here.
        note(r.lo);
        // Counted even when no Load did so: a program of small numbers still gets 32-bit lanes if
        // maxValue() is above 32767.
        note(program.maxValue());
        plan.usable = true;
        plan.finalScale = r.s;
        plan.laneBits = most <= kLimit16 ? 16 : 32;
        return plan;
    }

private:
    const ExprProgram& program;
    std::vector<Range> stack;
    int64_t most = 0;  // the largest magnitude of any numerator held

    // Raises most before testing it, and most never falls, so one wide intermediate widens the
    // lanes of the whole program even if later words shrink the value.
    bool note(int64_t v) {
        most = std::max<int64_t>(most, std::llabs(v));
        return most <= kLimit32;
    }
    bool noteRange(const Range& r) { return note(r.lo) && note(r.hi); }

    // Brings r to scale s (s >= r.s): the shift, or -1 when the numerators would not fit.
    int align(Range& r, int32_t s) {
        const int shift = s - r.s;
        if (shift < 0 || shift > 31) return -1;
        // Multiplied, not shifted, since the numerators may be negative. They were within 2^31
        // when pushed, so the product fits in 64 bits.
        r.lo *= int64_t(1) << shift;
        r.hi *= int64_t(1) << shift;
        r.s = s;
        return noteRange(r) ? shift : -1;
    }

    Range pop() {
        Range r = stack.back();
        stack.pop_back();
        return r;
    }

    // Each range enters the stack through here, so what pop() returns is known to fit in 32 bits.
    bool push(const Range& r) {
        if (!noteRange(r)) return false;
        stack.push_back(r);
        return true;
    }

    static Range truthValue() {
        Range r;
        r.lo = -1;
        r.hi = 1;
        return r;
    }

    // The operands of the word at one scale: their shifts go into the step.
    bool alignAll(Range* r, int n, FixedStep& step) {
        // The largest scale among the operands wins, because scaling up is exact and scaling down
        // could drop bits. A sample at scale 0 beside 0.375 (3 at scale 3) gets shift 3, and the
        // number shift 0.
        int32_t s = 0;
        for (int i = 0; i < n; ++i) s = std::max(s, r[i].s);
        for (int i = 0; i < n; ++i) {
            const int shift = align(r[i], s);
            if (shift < 0) return false;
            step.shift[i] = static_cast<int8_t>(shift);
        }
        return true;
    }

    bool step(const ExprInstr& in, FixedStep& st) {
        if (static_cast<int>(stack.size()) < in.arity) return false;
        Range r[3];
        // The operands come off in reverse, so r[0] is the deepest. Dup leaves its operand where
        // it is and pushes a copy.
        if (in.op != ExprOp::Dup)
            for (int i = in.arity - 1; i >= 0; --i) r[i] = pop();
        switch (in.op) {
            case ExprOp::Value: {
                if (!std::isfinite(in.value)) return false;
                // Takes the smallest scale that makes the number whole, which keeps numerators
                // small: 0.375 goes 0.375, 0.75, 1.5, 3 and stops at scale 3 with numerator 3. 0.1
                // is not whole at any scale up to 16, so it ends the plan.
                for (int32_t s = 0; s <= kMaxScale; ++s) {
                    const double scaled = std::ldexp(in.value, s);
                    if (std::fabs(scaled) > double(kLimit32)) return false;
                    if (scaled == std::floor(scaled)) {
                        Range c;
                        c.lo = c.hi = static_cast<int64_t>(scaled);
                        c.s = s;
                        c.isConstant = true;
                        c.constant = in.value;
                        st.constant = static_cast<int32_t>(scaled);
                        return push(c);
                    }
                }
                return false;
            }
            case ExprOp::Load: {
                Range v;
                v.hi = program.maxValue();
                return push(v);
            }
            case ExprOp::Dup: return push(stack.back());
            case ExprOp::Swap: return push(r[1]) && push(r[0]);
            case ExprOp::Add:
            case ExprOp::Sub: {
                if (!alignAll(r, 2, st)) return false;
                Range v;
                v.s = r[0].s;
                // A difference is least when the subtrahend is greatest: 0..255 minus 0..255 gives
                // -255..255.
                v.lo = in.op == ExprOp::Add ? r[0].lo + r[1].lo : r[0].lo - r[1].hi;
                v.hi = in.op == ExprOp::Add ? r[0].hi + r[1].hi : r[0].hi - r[1].lo;
                return push(v);
            }
            case ExprOp::Mul: {
                Range v;
                // Scales add under multiplication, so no alignment is needed. With signs mixed,
                // any corner may be the extreme, hence the four products.
                v.s = r[0].s + r[1].s;
                if (v.s > kMaxScale) return false;
                const int64_t c[4] = {r[0].lo * r[1].lo, r[0].lo * r[1].hi, r[0].hi * r[1].lo, r[0].hi * r[1].hi};
                v.lo = *std::min_element(c, c + 4);
                v.hi = *std::max_element(c, c + 4);
                return push(v);
            }
            case ExprOp::Div: {
                // Only by a number 2^k: the numerators stay, the scale grows by k.
                if (!r[1].isConstant || !(r[1].constant > 0)) return false;
                int k = 0;
                // frexp gives a mantissa of exactly 0.5 for powers of two alone, with an exponent
                // one too high: 4 is 0.5 * 2^3, so k becomes 2.
                if (std::frexp(r[1].constant, &k) != 0.5) return false;
                k -= 1;
                Range v = r[0];
                v.isConstant = false;
                v.s = r[0].s + k;
                if (v.s > kMaxScale) return false;
                // A sample divided by 0.25 has k = -2 and scale -2; its numerators are shifted
                // left by 2 and the scale returns to 0.
                if (v.s < 0) {
                    // A division by 1/2^j of a value of a smaller scale: the numerators grow.
                    const int shift = -v.s;
                    v.lo = r[0].lo * (int64_t(1) << shift);
                    v.hi = r[0].hi * (int64_t(1) << shift);
                    v.s = 0;
                    st.shift[0] = static_cast<int8_t>(shift);
                }
                return push(v);
            }
            case ExprOp::Abs: {
                Range v = r[0];
                v.isConstant = false;
                const int64_t a = std::llabs(r[0].lo), b = std::llabs(r[0].hi);
                // A range that spans zero has 0 as its least magnitude: -3..5 becomes 0..5, not
                // 3..5.
                v.lo = r[0].lo <= 0 && r[0].hi >= 0 ? 0 : std::min(a, b);
                v.hi = std::max(a, b);
                return push(v);
            }
            case ExprOp::Min:
            case ExprOp::Max: {
                if (!alignAll(r, 2, st)) return false;
                Range v;
                v.s = r[0].s;
                const bool isMin = in.op == ExprOp::Min;
                v.lo = isMin ? std::min(r[0].lo, r[1].lo) : std::max(r[0].lo, r[1].lo);
                v.hi = isMin ? std::min(r[0].hi, r[1].hi) : std::max(r[0].hi, r[1].hi);
                return push(v);
            }
            case ExprOp::Clamp: {
                if (!alignAll(r, 3, st)) return false;
                Range v;
                v.s = r[0].s;
                // Lower bound first, then upper, so the upper one wins if they cross. The result
                // never falls as an operand rises, so the ends of the ranges give its ends.
                v.lo = std::min(std::max(r[0].lo, r[1].lo), r[2].lo);
                v.hi = std::min(std::max(r[0].hi, r[1].hi), r[2].hi);
                return push(v);
            }
            case ExprOp::Eq:
            case ExprOp::Ne:
            case ExprOp::Le:
            case ExprOp::Lt:
            case ExprOp::Ge:
            case ExprOp::Gt:
                return alignAll(r, 2, st) && push(truthValue());
            case ExprOp::And:
            case ExprOp::Or:
            case ExprOp::AndNot:
            case ExprOp::Xor:
                // No alignment: a scale does not change a numerator's sign.
                return push(truthValue());
            case ExprOp::Select: {
                Range pair[2] = {r[1], r[2]};
                // The condition keeps its own scale and shift[0] stays 0. alignAll numbers shifts
                // from 0, so the two branches go through a spare step and move to places 1 and 2.
                FixedStep inner;
                if (!alignAll(pair, 2, inner)) return false;
                st.shift[1] = inner.shift[0];
                st.shift[2] = inner.shift[1];
                Range v;
                v.s = pair[0].s;
                v.lo = std::min(pair[0].lo, pair[1].lo);
                v.hi = std::max(pair[0].hi, pair[1].hi);
                return push(v);
            }
            case ExprOp::Floor: {
                Range v;
                st.rightShift = static_cast<int8_t>(r[0].s);
                // An arithmetic shift is floor division by 2^s.
                v.lo = r[0].lo >> r[0].s;
                v.hi = r[0].hi >> r[0].s;
                return push(v);
            }
            case ExprOp::Trunc:
            case ExprOp::Round: {
                // On the magnitude, then the sign back: |v| >> s, or (|v| + 2^(s-1)) >> s for
                // halves away from zero.
                const int32_t s = r[0].s;
                st.rightShift = static_cast<int8_t>(s);
                const int64_t half = in.op == ExprOp::Round && s > 0 ? int64_t(1) << (s - 1) : 0;
                st.constant = static_cast<int32_t>(half);
                // The sum before the shift must fit the lane too, not only the rounded result.
                if (!note(std::max(std::llabs(r[0].lo), std::llabs(r[0].hi)) + half)) return false;
                // For -5 at scale 1 (-2.5), round gives -((5 + 1) >> 1) = -3 and trunc -(5 >> 1) =
                // -2.
                auto rounded = [&](int64_t n) { return n < 0 ? -((-n + half) >> s) : (n + half) >> s; };
                Range v;
                v.lo = rounded(r[0].lo);
                v.hi = rounded(r[0].hi);
                return push(v);
            }
            default: return false;
        }
    }
};

}  // namespace

ExprFixedPlan planFixedPoint(const ExprProgram& program) { return Planner(program).run(); }

}  // namespace Pellix
