// Code that evaluates a program on vectors of doubles: each word is the instructions whose IEEE
// result is its function's (additions, comparisons, blends, roundings), or a call of the
// function per lane; the result is rounded and clamped as sampleOf does it.
#pragma once

#include <vector>

#include "expression/jit/stack_code.h"

namespace Pellix {
namespace jit {

class DoubleCode : public StackCode {
public:
    // The pool the code reads: the fixed constants, then the program's numbers.
    static std::vector<PoolEntry> poolOf(const ExprProgram& program);

    DoubleCode(const ExprProgram& program, ExprIsa isa, const PoolEntry* pool, Xbyak::Allocator* allocator);

protected:
    void emitStep() override;

private:
    enum class Arith { Add, Sub, Mul, Div, Min, Max, And, AndNot, Or, Xor };
    enum class Pred { Eq, Ne, Lt, Le, Gt, Ge, Unord, Ord };

    std::vector<double> numbers;  // the pool's numbers, after the fixed entries

    static std::vector<double> numbersOf(const ExprProgram& program);
    int constantSlot(double v) const;
    Xbyak::Address constant(int slot) const;
    void loadConstant(const Xbyak::Xmm& x, int slot);
    void arith(Arith op, const Xbyak::Xmm& dst, const Xbyak::Xmm& a, const Xbyak::Operand& b);
    void compare(Pred pred, const Xbyak::Xmm& dst, const Xbyak::Xmm& a, const Xbyak::Operand& b);
    void truth(const Xbyak::Xmm& dst, const Xbyak::Xmm& mask);
    void truthMask(const Xbyak::Xmm& dst, const Xbyak::Opmask& k);
    void blend(const Xbyak::Xmm& dst, const Xbyak::Xmm& ifFalse, const Xbyak::Xmm& ifTrue);
    void minMax(bool isMin, const Xbyak::Xmm& a, const Xbyak::Xmm& b);
    void roundTo(const Xbyak::Xmm& a, uint8_t mode);
    void roundHalfAway(const Xbyak::Xmm& a);
    void instruction(const ExprInstr& in);
    void binaryWithConstant(const ExprInstr& in, int slot);
    bool needsCall(ExprOp op) const;
    void emitWord(ExprOp op, const Xbyak::Xmm& a, const Xbyak::Xmm& b, const Xbyak::Xmm& c);
    void comparison(Pred pred, const Xbyak::Xmm& a, const Xbyak::Xmm& b);
    void logic(ExprOp op, const Xbyak::Xmm& a, const Xbyak::Xmm& b);
    void select(const Xbyak::Xmm& a, const Xbyak::Xmm& b, const Xbyak::Xmm& c);
    void callPerLane(const ExprInstr& in);
    void loadSamples(const Xbyak::Xmm& x, int offset);
    void store();
};

}  // namespace jit
}  // namespace Pellix
