// px_logic through the loaded module: the six operators on every level, the mode names,
// plane modes, refused inputs, and every level against plain for each mode.
#include <gtest/gtest.h>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// Exercises px_logic, which combines two clips sample by sample with the operator its mode string
// picks. Hand-worked cases fix what each operator gives, and compareLevels then holds every
// processor level to the plain kernel. The list here feeds only that last test; the operator cases
// spell out their own modes so that they can also leave the mode out.
const char* const kModes[] = {"and", "or", "xor", "andn", "min", "max"};

TEST(Logic, RegisteredWithTwoClipsAndAMode) {
    ModuleHost host;
    const auto* f = host.env.find("px_logic");
    // An ASSERT, because f is dereferenced on the next line.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->params, "cc[mode]s" + kCommonSuffix);
}

TEST(Logic, OperatorsOnEveryLevelAndWidth) {
    struct Case { const char* mode; uint8_t d, s, out; };
    // Operand order matters for andn, which is d & ~s: 0xF0 & 0xC3 = 0xC0. The min and max pairs
    // 127/128 and 0/255 catch a signed byte compare, which would take 128 for -128 and pick 127 as
    // the larger.
    const Case cases[] = {
        {"and", 0xF0, 0x3C, 0x30},  {"or", 0xF0, 0x3C, 0xFC},   {"xor", 0xF0, 0x3C, 0xCC},
        {"andn", 255, 15, 240},     {"andn", 15, 255, 0},       {"andn", 0xF0, 0x3C, 0xC0},
        {"min", 200, 100, 100},     {"max", 200, 100, 200},     {"min", 100, 200, 100},
        {"max", 127, 128, 128},     {"min", 0, 255, 0},         {"max", 0, 255, 255},
        {nullptr, 0xF0, 0x3C, 0x30},  // mode omitted: and
    };
    // Luma width 16 with chroma 8 may run SIMD; 24 gives 12 on chroma, which stays plain.
    for (const auto& level : processorLevels())
        for (int width : {16, 24}) {
            ModuleHost host;
            host.env.setCpuFlags(level.flags);
            for (const Case& c : cases) {
                std::vector<NamedArg> named = {{"U", 3}, {"V", 3}};
                // Leaving the argument out is not the same as passing an empty string, which is
                // refused as an unknown mode.
                if (c.mode) named.push_back({"mode", c.mode});
                const Image out = host.run(
                    "px_logic", {host.clip(Image(width, 2, c.d, c.d, c.d)), host.clip(Image(width, 2, c.s, c.s, c.s))},
                    named);
                EXPECT_EQ(out, Image(width, 2, c.out, c.out, c.out))
                    << level.name << ", width " << width << ": " << (c.mode ? c.mode : "(default)") << " of "
                    << int(c.d) << " and " << int(c.s);
            }
        }
}

TEST(Logic, XorWithItselfClears) {
    for (const auto& level : processorLevels()) {
        ModuleHost host;
        host.env.setCpuFlags(level.flags);
        const PClip c = host.clip(randomImage(64, 6, 8));
        // Both inputs are the same clip, so x ^ x = 0 whatever the random samples are.
        EXPECT_EQ(host.run("px_logic", {c, c}, {{"mode", "xor"}, {"U", 3}, {"V", 3}}), Image(64, 6, 0, 0, 0))
            << level.name;
    }
}

TEST(Logic, UnknownModesAreRefused) {
    ModuleHost host;
    const PClip c = host.clip(Image(16, 2));
    // A mode must match whole and in lower case: a trailing space or a mere prefix of 'min' is
    // refused too.
    for (const char* mode : {"AND", "Or", "nand", "", "and ", "mi"})
        EXPECT_EQ(host.errorOf("px_logic", {c, c}, {{"mode", mode}}),
                  "logic : unknown mode. Available modes are 'and', 'or', 'xor', 'andn', 'min' and 'max'")
            << "'" << mode << "'";
}

TEST(Logic, PlaneModesTakeChromaFromEitherClip) {
    ModuleHost host;
    const Image a = randomImage(32, 4, 10), b = randomImage(32, 4, 11);
    // Mode 4 takes the plane from the second clip and mode 2 keeps the first clip's. The two seeds
    // differ, so a mix-up would show.
    const Image out = host.run("px_logic", {host.clip(a), host.clip(b)}, {{"U", 4}, {"V", 2}});
    EXPECT_EQ(out.planes[1], b.planes[1]);
    EXPECT_EQ(out.planes[2], a.planes[2]);
}

TEST(Logic, RefusesClipsOfAnotherSize) {
    ModuleHost host;
    // Only the height differs, so a check of the width alone would let this pair through.
    EXPECT_EQ(host.errorOf("px_logic", {host.clip(Image(32, 8)), host.clip(Image(32, 10))}),
              "px_logic : the second clip is 32x10 YV12 (4:2:0) but the first clip is 32x8 YV12 (4:2:0)");
}

TEST(Logic, EveryLevelMatchesPlainForEveryMode) {
    CompareOptions options;
    options.depths = kProvenDepths;
    for (const char* mode : kModes) compareLevels("px_logic", {}, {{"mode", mode}, {"U", 3}, {"V", 3}}, options);
}

}  // namespace
}  // namespace PellixTest
