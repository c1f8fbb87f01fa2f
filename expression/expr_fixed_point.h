// When a program can run on integers: every value it computes from samples and numbers is a
// multiple of 1 / 2^s with a numerator that fits in 16 or 32 bits. Then the doubles of the plain
// evaluation are exact too (no operation of such a program rounds: sums, differences, products,
// halvings of integers that small are all representable), so integer lanes holding the
// numerators compute the very same values, and the last rounding, half up, is an exact shift.
//
// The words that keep a program exact: numbers that are such fractions, the samples, + - *,
// division by a number that is a power of two, abs, min, max, clamp, the comparisons, the logic
// words (no NaN can arise, so they depend on signs alone), ?, floor, trunc, round, dup and swap.
// Anything else
// (other divisions, sqrt, the C library's words, N, X, Y, width, height) leaves it to doubles.
#pragma once

#include <cstdint>
#include <vector>

#include "expression/expr_program.h"

namespace Pellix {

struct FixedStep {
    // Left shifts that bring the operands to the scale the word works at (operand 0 is the
    // deepest), and for floor the right shift that ends the fraction.
    int8_t shift[3] = {0, 0, 0};
    int8_t rightShift = 0;
    int32_t constant = 0;  // Value: the numerator; Round: the half of its unit
};

struct ExprFixedPlan {
    bool usable = false;
    int laneBits = 16;              // 16 or 32
    std::vector<FixedStep> steps;   // one per instruction of the program
    int32_t finalScale = 0;         // s of the result: the output is (v + 2^(s-1)) >> s, clamped
};

ExprFixedPlan planFixedPoint(const ExprProgram& program);

}  // namespace Pellix
