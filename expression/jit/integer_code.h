// Code that evaluates a program on integer lanes, for the programs planFixedPoint proves exact on
// them: each value is held as its numerator at the scale the plan gives, so the lanes hold
// exactly the plain kernel's doubles times 2^s, and the final rounding is an exact shift. Many
// more samples fit in a vector than as doubles, and nothing is converted.
#pragma once

#include <vector>

#include "expression/expr_fixed_point.h"
#include "expression/jit/stack_code.h"

namespace Pellix {
namespace jit {

class IntegerCode : public StackCode {
public:
    static std::vector<PoolEntry> poolOf(const ExprProgram& program, const ExprFixedPlan& plan);
    // Whether the instruction set has what the plan's lanes need: 32-bit lanes multiply, take
    // minima and pack to 16 bits only from SSE4.1 on.
    static bool fits(const ExprFixedPlan& plan, ExprIsa isa);

    IntegerCode(const ExprProgram& program, const ExprFixedPlan& plan, ExprIsa isa, const PoolEntry* pool,
                Xbyak::Allocator* allocator);

protected:
    void emitStep() override;

private:
    enum class Op { Add, Sub, Mul, Min, Max, And, AndNot, Or, Xor, Greater, Equal };

    const ExprFixedPlan& plan;
    const bool words;            // 16-bit lanes, else 32-bit
    std::vector<int32_t> numbers;  // the pool's numerators, after the fixed entries

    static std::vector<int32_t> numeratorsOf(const ExprFixedPlan& plan, const ExprProgram& program);
    int constantSlot(int32_t v) const;
    void op(Op o, const Xbyak::Xmm& dst, const Xbyak::Xmm& a, const Xbyak::Operand& b);
    void shiftLeft(const Xbyak::Xmm& x, int n);
    void shiftRight(const Xbyak::Xmm& x, int n);
    void absolute(const Xbyak::Xmm& x);
    void compareMask(const Xbyak::Opmask& k, const Xbyak::Xmm& a, const Xbyak::Operand& b, uint8_t predicate);
    void truth(const Xbyak::Xmm& dst, const Xbyak::Xmm& mask, bool inverted);
    void truthMask(const Xbyak::Xmm& dst, const Xbyak::Opmask& k);
    void instruction(const ExprInstr& in, const FixedStep& step);
    void emitWord(ExprOp o, const FixedStep& step, const Xbyak::Xmm& a, const Xbyak::Xmm& b, const Xbyak::Xmm& c);
    void loadSamples(const Xbyak::Xmm& x, int offset);
    void store();
};

}  // namespace jit
}  // namespace Pellix
