// The compiled code against the plain kernel at the depths (the per-kernel harness covers 8 bits
// on guarded planes), and the plan that puts programs on integer lanes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "expression/expr_fixed_point.h"
#include "filters/expr/expr_kernels.h"
#include "fuzz/checks/random_expression.h"
#include "host/core/cpu_features.h"

namespace Pellix {
namespace {

// The detected processor flags first pass through runnableHostFlags, and only its result is turned
// into the flags that select kernels.
CpuFlags machineFlags() { return cpuFlagsForHost(runnableHostFlags(PellixHost::detectCpuFlags())); }

// Entry 0 of the kernel list serves as the reference, and each later entry must reproduce its
// samples exactly. Every depth gets 40 random expressions, each with its own plane size and
// contents.
TEST(ExprCompiler, EveryFormGivesThePlainSamplesAtEveryDepth) {
    if (!exprCompilerBuilt()) GTEST_SKIP() << "this build has no expression compiler";
    // The fixed seed makes each run draw the same sequence, so a failing expression comes back on
    // the next run. Adding or reordering a pick call changes everything drawn after it.
    std::mt19937 rng(7);
    auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    int compared = 0;
    for (int bits : {9, 10, 12, 16}) {
        for (int round = 0; round < 40; ++round) {
            const std::string text = PellixFuzz::randomExpression(pick, 3, 24, round % 2 == 0);
            const ExprParse parsed = parseExpr(text, 3, bits);
            ASSERT_EQ(parsed.error, "") << text;
            const ExprProgram& program = parsed.program;
            // Shares ownership of the compiled expressions and lives for the whole round, so their
            // code outlasts the calls made through the list's entries.
            std::vector<std::shared_ptr<const CompiledExpr>> keep;
            KernelList<ExprRowKernel> list;
            addExprKernels(list, program, machineFlags(), true, keep);

            // Widths run from 1 to 150 and heights from 1 to 4, so rows shorter than a vector and
            // rows with a leftover tail both occur.
            const int width = 1 + static_cast<int>(pick(150)), height = 1 + static_cast<int>(pick(4));
            const int max = (1 << bits) - 1;
            std::vector<uint16_t> planes[3];
            ExprInputs inputs;
            for (int c = 0; c < 3; ++c) {
                planes[c].resize(static_cast<size_t>(width) * height);
                // The range's ends now and then, else anything in it.
                for (uint16_t& s : planes[c]) s = static_cast<uint16_t>(pick(5) == 0 ? max * pick(2) : pick(max + 1));
                inputs.planes[c] = reinterpret_cast<const uint8_t*>(planes[c].data());
                // Pitches count bytes, and a sample takes two; the rows follow each other without
                // padding.
                inputs.pitches[c] = width * 2;
            }
            inputs.planeWidth = width;
            inputs.planeHeight = height;
            std::vector<uint16_t> expected(planes[0].size()), got(planes[0].size());
            const auto& entries = list.entries();
            runExprPlane(entries[0].function, program, reinterpret_cast<uint8_t*>(expected.data()),
                         width * 2, inputs, 0, 0, width, height, 3);
            // A list with entry 0 alone compares nothing in this round.
            for (size_t e = 1; e < entries.size(); ++e) {
                runExprPlane(entries[e].function, program, reinterpret_cast<uint8_t*>(got.data()),
                             width * 2, inputs, 0, 0, width, height, 3);
                ASSERT_EQ(got, expected) << "\"" << text << "\" at " << bits << " bits on " << width << "x" << height
                                         << ", entry " << e << " (level " << entries[e].level << ")";
                ++compared;
            }
        }
    }
    // Without this check the test would pass even if no round had offered a second entry.
    EXPECT_GT(compared, 0);
}

// A finalScale of n fits a result held as 2^n times its value. For "x 0.25 * y 0.5 * + 1.5 -" that
// is x + 2y - 6 with scale 2, at most 3063 at 10 bits, so 16-bit lanes suffice. At 16 bits x + y
// reaches 131070 and needs 32.
TEST(ExprCompiler, IntegerLanesWhereTheyAreExact) {
    struct Case {
        const char* text;
        int bits;
        bool usable;
        int laneBits;
        int finalScale;
    };
    const Case cases[] = {
        {"x y + 2 /", 8, true, 16, 1},
        {"x y + z - abs", 8, true, 16, 0},
        {"x y + z - abs", 16, true, 32, 0},
        {"x 0.25 * y 0.5 * + 1.5 -", 10, true, 16, 2},
        {"x x * x *", 8, true, 32, 0},        // up to 255^3
        {"x x * x * x *", 8, false, 0, 0},    // beyond 32 bits
        {"x 16 235 clamp y max", 8, true, 16, 0},
        {"x 3 /", 8, false, 0, 0},            // not a power of two: rounds
        {"x 0.1 *", 8, false, 0, 0},          // 0.1 is no fraction of a power of two
        {"x 4 / floor 2 *", 8, true, 16, 0},
        {"x 100 - 8 / trunc x 3 * 4 / round +", 8, true, 16, 0},
        {"x 128 > y z ?", 8, true, 16, 0},
        {"x sqrt", 8, false, 0, 0},
        {"x X +", 8, false, 0, 0},            // the place depends on the plane's size
    };
    for (const Case& c : cases) {
        const ExprParse parsed = parseExpr(c.text, 3, c.bits);
        ASSERT_EQ(parsed.error, "") << c.text;
        const ExprFixedPlan plan = planFixedPoint(parsed.program);
        EXPECT_EQ(plan.usable, c.usable) << c.text;
        // For an unusable plan the zeros in the table are only fillers, so the other two fields
        // are not compared.
        if (!c.usable) continue;
        EXPECT_EQ(plan.laneBits, c.laneBits) << c.text;
        EXPECT_EQ(plan.finalScale, c.finalScale) << c.text;
    }
}

}  // namespace
}  // namespace Pellix
