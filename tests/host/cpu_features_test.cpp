// The host's processor detection from CPUID and XGETBV, and the --cpu list.
#include <gtest/gtest.h>

#include "host/core/cpu_features.h"
#include "host/core/host_error.h"
#include "interface/plugin_interface.h"

namespace PellixHost {
namespace {

// Feeds made-up CPUID and XGETBV register values to cpuFlagsFrom and compares the resulting flag
// mask, so the outcome does not depend on the machine running the test. The second half gives
// parseCpuList a fixed mask of available features, checks the masks it returns and the errors it
// throws, and checks the text describeCpuFlags makes from a mask. The two halves share only the
// CPUF_ flag values.
constexpr unsigned bit(int n) { return 1u << n; }
// XCR0 masks: 0x7 has bits 0 to 2, where bit 2 is the YMM state, and 0xE7 adds bits 5 to 7 for
// AVX-512. The value 0x3 used below lacks bit 2, so AVX2 must be dropped.
constexpr unsigned long long kYmmState = 0x7, kZmmState = 0xE7;

TEST(CpuDetection, WiderRegistersNeedTheOperatingSystemToSaveThem) {
    // CPUID 1 EDX: MMX 23, SSE 25, SSE2 26; ECX: SSSE3 9, SSE4.1 19, OSXSAVE 27, AVX 28.
    // CPUID 7 EBX: AVX2 5, AVX-512 F 16, BW 30, VL 31; ECX: VBMI 1.
    const unsigned base1d = bit(23) | bit(25) | bit(26);
    const unsigned avx1c = bit(9) | bit(19) | bit(27) | bit(28);
    const unsigned avx512b = bit(5) | bit(16) | bit(30) | bit(31);
    const long baseFlags = CPUF_MMX | CPUF_INTEGER_SSE | CPUF_SSE2;
    const long avx2Flags = baseFlags | CPUF_SSSE3 | CPUF_SSE4_1 | CPUF_AVX2;
    struct Case {
        const char* what;
        CpuidRegisters r;
        long flags;
    };
    // The registers are given in the order leaf 1 ECX, leaf 1 EDX, leaf 7 EBX, leaf 7 ECX,
    // extended leaf EDX, XCR0.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"SSE2 machine", {0, base1d, 0, 0, 0, 0}, baseFlags},
        {"AMD's MMX extensions give isse", {0, bit(23), 0, 0, bit(22), 0}, CPUF_MMX | CPUF_INTEGER_SSE},
        {"3DNow! and its extensions", {0, base1d, 0, 0, bit(31) | bit(30), 0},
         baseFlags | CPUF_3DNOW | CPUF_3DNOW_EXT},
        {"AVX2 with the YMM state saved", {avx1c, base1d, bit(5), 0, 0, kYmmState}, avx2Flags},
        {"AVX2 but the YMM state not saved", {avx1c, base1d, bit(5), 0, 0, 0x3},
         baseFlags | CPUF_SSSE3 | CPUF_SSE4_1},
        {"AVX2 without AVX", {avx1c & ~bit(28), base1d, bit(5), 0, 0, kYmmState},
         baseFlags | CPUF_SSSE3 | CPUF_SSE4_1},
        {"AVX-512 with the ZMM state saved", {avx1c, base1d, avx512b, 0, 0, kZmmState}, avx2Flags | CPUF_AVX512},
        {"AVX-512 with only the YMM state saved", {avx1c, base1d, avx512b, 0, 0, kYmmState}, avx2Flags},
        {"AVX-512 F and BW without VL", {avx1c, base1d, avx512b & ~bit(31), 0, 0, kZmmState}, avx2Flags},
        {"VBMI", {avx1c, base1d, avx512b, bit(1), 0, kZmmState}, avx2Flags | CPUF_AVX512 | CPUF_AVX512_VBMI},
        {"VBMI without AVX-512 BW", {avx1c, base1d, avx512b & ~bit(30), bit(1), 0, kZmmState}, avx2Flags},
    };
    for (const Case& c : cases) EXPECT_EQ(cpuFlagsFrom(c.r), c.flags) << c.what;
}

TEST(CpuList, NamesFeaturesTheProcessorHas) {
    // SSE4.1 and AVX-512 are left out on purpose: the refusals below need known features that are
    // not available.
    const long available = CPUF_MMX | CPUF_INTEGER_SSE | CPUF_SSE2 | CPUF_SSSE3 | CPUF_AVX2;
    EXPECT_EQ(parseCpuList("native", available), available);
    EXPECT_EQ(parseCpuList("none", available), 0);
    EXPECT_EQ(parseCpuList("mmx", available), CPUF_MMX);
    EXPECT_EQ(parseCpuList("sse2,avx2,mmx", available), CPUF_SSE2 | CPUF_AVX2 | CPUF_MMX);
    // Every name the host lists parses to its own bit.
    long all = 0;
    for (const CpuFeature& f : cpuFeatures()) all |= f.bit;
    // Passing the full mask as available keeps any name from being refused as missing.
    EXPECT_EQ(parseCpuList(cpuFeatureNames(), all), all);
    EXPECT_EQ(describeCpuFlags(0), "none");
    // The names come out as mmx before avx2, although the mask is written the other way round.
    EXPECT_EQ(describeCpuFlags(CPUF_AVX2 | CPUF_MMX), "mmx,avx2");

    struct Bad {
        const char* list;
        const char* message;
    };
    // One bad entry rejects the whole list, even after a valid mmx. An empty entry counts as an
    // unknown name, and case matters.
    const Bad bad[] = {
        {"avx", "unknown processor feature 'avx' (use native, none, or a comma list of mmx,isse,"},
        {"mmx,,isse", "unknown processor feature ''"},
        {"MMX", "unknown processor feature 'MMX'"},
        {"mmx,avx512", "processor feature 'avx512' is not available on this processor (it has "
                       "mmx,isse,sse2,ssse3,avx2)"},
        {"sse4.1", "processor feature 'sse4.1' is not available"},
    };
    for (const Bad& b : bad) {
        try {
            parseCpuList(b.list, available);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // lists run.
            ADD_FAILURE() << b.list << " was accepted";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << b.list << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace PellixHost
