// Random px_expr expressions for the differential checks of the compiled code: every word of the
// language, numbers at the edges of double arithmetic (signed zeros, halves, subnormals,
// infinities, integers past 2^53), relative reads, and now and then a stack deep enough to spill
// out of the vector registers. Driven by any source of choices, so that a random generator and a
// fuzzer's bytes make the same kind of text. Header-only: the emulated AVX-512 harness, which has
// no fuzz checks linked in, uses it too.
#pragma once

#include <cstdint>
#include <string>

namespace PellixFuzz {

inline constexpr const char* kValueWords[] = {
    "0", "-0", "0.5", "-0.5", "1", "-1", "2", "3", "0.25", "128", "255", "256", "1023", "65535", "-7.6",
    "1e300", "-1e300", "1e-310", "1e999", "-1e999", "0.49999999999999994", "2.5", "-2.5", "1e16",
    "4503599627370497", "pi", "N", "X", "Y", "width", "height", "maxvalue"};
inline constexpr const char* kUnaryWords[] = {"abs", "sqrt", "round", "floor", "trunc", "sin", "cos", "tan",
                                              "log", "exp", "atan", "acos", "asin"};
inline constexpr const char* kBinaryWords[] = {"+",  "-", "*",  "/",  "^",  "%",  "==", "!=", "<=", "<",
                                               ">=", ">", "&",  "|",  "&!", "\xB0", "min", "max"};
inline constexpr const char* kTernaryWords[] = {"?", "clamp"};
// The words of programs that integer lanes can evaluate exactly (expression/expr_fixed_point.h),
// for the compiled code's integer form.
inline constexpr const char* kExactValueWords[] = {"0", "1", "2", "3", "-1", "16", "128", "255", "0.5", "0.25",
                                                   "1.5", "-0.75", "1000", "maxvalue"};
inline constexpr const char* kExactUnaryWords[] = {"abs", "floor", "trunc", "round", "2 /", "4 /", "0.5 /", "8 /"};
inline constexpr const char* kExactBinaryWords[] = {"+",  "-", "*",  "min", "max", "==", "!=", "<=",
                                                    "<",  ">=", ">", "&",  "|",   "&!", "\xB0"};

// pick(n) gives a choice in [0, n). `clips` clips (1 to 26) are read as x, y, z, a, ... With
// `exact`, only the words that keep a program on integers.
template <class Pick>
std::string randomExpression(Pick&& pick, int clips, int maxWords = 24, bool exact = false) {
    static const char kLetters[] = "xyzabcdefghijklmnopqrstuvw";
    std::string text;
    int depth = 0;
    auto add = [&](const std::string& w) { text += (text.empty() ? "" : " ") + w; };
    auto value = [&] {
        const uint32_t kind = pick(10);
        if (kind < 4) {
            add(std::string(1, kLetters[pick(static_cast<uint32_t>(clips))]));
        } else if (kind < 6) {
            // Mostly small offsets, sometimes the largest.
            const int range = pick(4) == 0 ? 16 : 3;
            const int dx = static_cast<int>(pick(2 * range + 1)) - range;
            const int dy = static_cast<int>(pick(2 * range + 1)) - range;
            add(std::string(1, kLetters[pick(static_cast<uint32_t>(clips))]) + "[" + std::to_string(dx) + "," +
                std::to_string(dy) + "]");
        } else if (exact) {
            add(kExactValueWords[pick(sizeof kExactValueWords / sizeof *kExactValueWords)]);
        } else {
            add(kValueWords[pick(sizeof kValueWords / sizeof *kValueWords)]);
        }
        ++depth;
    };
    auto unary = [&] {
        if (exact) add(kExactUnaryWords[pick(sizeof kExactUnaryWords / sizeof *kExactUnaryWords)]);
        else add(kUnaryWords[pick(sizeof kUnaryWords / sizeof *kUnaryWords)]);
    };
    auto binary = [&] {
        if (exact) add(kExactBinaryWords[pick(sizeof kExactBinaryWords / sizeof *kExactBinaryWords)]);
        else add(kBinaryWords[pick(sizeof kBinaryWords / sizeof *kBinaryWords)]);
        --depth;
    };
    // Now and then a run of values that makes the stack deeper than the registers hold.
    const int deepRun = pick(8) == 0 ? 14 + static_cast<int>(pick(20)) : 0;
    for (int i = 0; i < deepRun; ++i) value();
    const int words = 1 + static_cast<int>(pick(static_cast<uint32_t>(maxWords)));
    for (int i = 0; i < words; ++i) {
        const uint32_t kind = depth == 0 ? 0 : pick(10);
        if (kind < 4) {
            value();
        } else if (kind < 6) {
            unary();
        } else if (kind == 6 && depth >= 1) {
            add("dup");
            ++depth;
        } else if (kind == 7 && depth >= 2) {
            add("swap");
        } else if (kind == 8 && depth >= 3) {
            add(kTernaryWords[pick(2)]);
            depth -= 2;
        } else if (depth >= 2) {
            binary();
        } else {
            value();
        }
    }
    while (depth > 1) binary();
    return text;
}

}  // namespace PellixFuzz
