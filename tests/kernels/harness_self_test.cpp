// The per-kernel harness itself: a wrong byte, a write beside the rectangle, a changed source, a
// different return value and a read past the plane must each fail it, naming the kernel.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using Pellix::KernelList;

// The reference: dst = ~src, and the sum of the source samples as the returned value.
uint64_t plainInvert(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t w, int32_t h) {
    uint64_t sum = 0;
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            // The complement is computed as int, so the cast keeps the low byte: 0x0F gives 0xF0.
            dst[r * dstPitch + c] = static_cast<uint8_t>(~src[r * srcPitch + c]);
            sum += src[r * srcPitch + c];
        }
    return sum;
}

using Kernel = uint64_t (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);

// The reference is entry 0 and needs no flags; the kernel under test is entry 1 at level 13. The
// messages expected below quote that index and level, so changing the order or the level breaks
// them.
KernelFamily familyOf(const std::string& name, Kernel broken, Pellix::CpuFlags flags = 0) {
    KernelFamily f = kernelFamily(
        name, 1,
        [broken, flags](uint32_t) {
            KernelList<Kernel> list;
            list.add(&plainInvert, 0, 0);
            list.add(broken, 13, flags);
            return list;
        },
        [](Kernel k, const KernelCase& c) {
            return k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.width, c.height);
        });
    // Some faults show only at certain sizes, such as widths 15, 31 or 47 for wrongByte, so the
    // family needs enough cases to meet one.
    f.cases = 200;
    return f;
}

uint64_t wrongByte(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
    const uint64_t v = plainInvert(d, dp, s, sp, w, h);
    // Only the last sample of the last row is wrong, and only when the width is one short of a
    // multiple of 16.
    if (w % 16 == 15) d[(h - 1) * dp + w - 1] ^= 1;
    return v;
}
uint64_t writesBeside(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
    const uint64_t v = plainInvert(d, dp, s, sp, w, h);
    // With padding, d[w] is the first byte after row 0 and outside the rectangle. Without it, that
    // byte would be row 1's first sample. Inverting guarantees a change whatever the byte held.
    if (dp > w && h > 1) d[w] = static_cast<uint8_t>(~d[w]);
    return v;
}
uint64_t changesSource(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
    const uint64_t v = plainInvert(d, dp, s, sp, w, h);
    // The source is changed after the work is done, so the destination and the returned sum are
    // still right and only a check of the source can notice.
    const_cast<uint8_t*>(s)[0] ^= 0x80;
    return v;
}
uint64_t wrongValue(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
    // The comparison adds 1 for heights above 4; the pixels stay correct.
    return plainInvert(d, dp, s, sp, w, h) + (h > 4);
}
uint64_t readsPastTheEnd(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
    // The volatile access keeps the compiler from dropping the read. plainInvert then overwrites
    // d[0], so the output is correct and only a memory fault can reveal the overread.
    const volatile uint8_t* last = s + (h - 1) * sp + w;
    d[0] = *last;  // one byte past the rectangle's last sample
    return plainInvert(d, dp, s, sp, w, h);
}
uint64_t readsBeforeTheStart(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
    const volatile uint8_t* before = s - 1;
    d[0] = *before;
    return plainInvert(d, dp, s, sp, w, h);
}

TEST(KernelHarnessSelfTest, EachFaultFailsItNamingTheKernel) {
    struct Case {
        Kernel kernel;
        const char* message;
    };
    const Case cases[] = {
        {&wrongByte, "destination differs from the plain kernel at row"},
        {&writesBeside, "(outside the rectangle)"},
        {&changesSource, "changed source plane 1"},
        {&wrongValue, "returned"},
    };
    for (const Case& c : cases) {
        const KernelFamily f = familyOf("broken", c.kernel);
        // The macro requires exactly one non-fatal failure containing the text, so each family is
        // run twice: once for the kind of fault, once for the kernel's name.
        EXPECT_NONFATAL_FAILURE(checkKernelFamily(f, 0), c.message);
        EXPECT_NONFATAL_FAILURE(checkKernelFamily(f, 0), "broken entry 1 (level 13, needs nothing)");
    }
    // The reference against itself passes.
    const HarnessReport same = checkKernelFamily(familyOf("same", &plainInvert), 0);
    // Guards against a pass in which nothing was compared.
    EXPECT_GT(same.comparisons, 100);
    EXPECT_TRUE(same.skipped.empty());
}

TEST(KernelHarnessSelfTest, EntriesWhoseFlagsAreMissingAreSkippedAndReported) {
    // wrongByte would fail the check if it ran, so zero comparisons and no failure show that the
    // entry was left out.
    const HarnessReport r = checkKernelFamily(familyOf("avx512only", &wrongByte, Pellix::CpuAVX512), 0);
    EXPECT_EQ(r.comparisons, 0);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0], "entry 1 (level 13, needs avx512): flags missing");
}

// 16-bit samples: a kernel wrong at one depth only, in the last sample of the rectangle, and one
// reading a sample past the plane, both caught with the depth named.
using Kernel16 = void (*)(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t, int32_t);

void copy16(uint16_t* d, int32_t dp, const uint16_t* s, int32_t sp, int32_t w, int32_t h, int32_t) {
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) Pellix::advance(d, r * dp)[c] = Pellix::advance(s, r * sp)[c];
}
void wrongAt12(uint16_t* d, int32_t dp, const uint16_t* s, int32_t sp, int32_t w, int32_t h, int32_t bits) {
    copy16(d, dp, s, sp, w, h, bits);
    // 0x800 is the top bit of a 12-bit sample, so a sample in range stays in range: 0x0FF becomes
    // 0x8FF.
    if (bits == 12) Pellix::advance(d, (h - 1) * dp)[w - 1] ^= 0x800;
}
void overreads16(uint16_t* d, int32_t dp, const uint16_t* s, int32_t sp, int32_t w, int32_t h, int32_t bits) {
    const volatile uint16_t* past = Pellix::advance(s, (h - 1) * sp) + w;
    d[0] = *past;
    copy16(d, dp, s, sp, w, h, bits);
}

KernelFamily deepFamilyOf(const std::string& name, Kernel16 broken) {
    KernelFamily f = kernelFamily(
        name, 1,
        [broken](uint32_t) {
            KernelList<Kernel16> list;
            list.add(&copy16, 0, 0);
            list.add(broken, 13, 0);
            return list;
        },
        [](Kernel16 k, const KernelCase& c) {
            k(c.dst.as<uint16_t>(), c.dst.pitch, c.src[0].as<const uint16_t>(), c.src[0].pitch, c.width, c.height,
              c.bits);
            // These kernels return nothing, so a constant stands in for the value to compare.
            return 0;
        });
    f.depths = kDeepDepths;
    f.cases = 100;
    return f;
}

TEST(KernelHarnessSelfTest, SixteenBitSamplesAreCheckedAtEachDepth) {
    // The kernel copies correctly at the other depths, so the failure must name 12 bits.
    EXPECT_NONFATAL_FAILURE(checkKernelFamily(deepFamilyOf("deep", &wrongAt12), 0), "at 12 bits");
    EXPECT_GT(checkKernelFamily(deepFamilyOf("deepsame", &copy16), 0).comparisons, 50);
}

// GoogleTest runs suites whose names end in DeathTest before the others. Each statement runs in a
// child process, so the fault ends the child and its error output is matched against the pattern.
TEST(KernelHarnessSelfTestDeathTest, AReadPastThePlaneFaultsNamingTheKernel) {
    EXPECT_DEATH(checkKernelFamily(deepFamilyOf("overread16", &overreads16), 0),
                 "a kernel faulted.*overread16 entry 1 \\(level 13");
    EXPECT_DEATH(checkKernelFamily(familyOf("overread", &readsPastTheEnd), 0),
                 "a kernel faulted.*overread entry 1 \\(level 13");
    EXPECT_DEATH(checkKernelFamily(familyOf("underread", &readsBeforeTheStart), 0),
                 "a kernel faulted.*underread entry 1 \\(level 13");
}

}  // namespace
}  // namespace PellixTest
