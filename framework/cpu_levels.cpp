/*
 * Holds the table of processor levels and scans its rows to find the row of a flag, the module
 * flags that a set of host bits gives, and the host bits whose kernels can run. Host bits (CPUF_*)
 * and module flags (CpuFlag) are separate numberings; each row links the two.
 */
#include "framework/cpu_levels.h"

#include "interface/plugin_interface.h"

namespace Pellix {

const CpuLevelInfo kCpuLevels[] = {
    {"mmx", CpuMMX, CpuSwitch::MMX, CPUF_MMX, cpuLevel(CpuMMX), true},
    {"isse", CpuISSE, CpuSwitch::ISSE, CPUF_INTEGER_SSE, cpuLevel(CpuISSE), true},
    {"3dnow", Cpu3DNow, CpuSwitch::D3Now, CPUF_3DNOW, cpuLevel(Cpu3DNow), true},
    {"3dnowext", Cpu3DNowExt, CpuSwitch::D3Now2, CPUF_3DNOW_EXT, cpuLevel(Cpu3DNowExt), false},
    {"sse3", CpuSSE3, CpuSwitch::SSE3, 0, cpuLevel(CpuSSE3), false},
    {"sse2", CpuSSE2, CpuSwitch::SSE2, CPUF_SSE2, cpuLevel(CpuSSE2), true},
    {"ssse3", CpuSSSE3, CpuSwitch::SSE2, CPUF_SSSE3, cpuLevel(CpuSSSE3), false},
    {"sse4.1", CpuSSE41, CpuSwitch::SSE2, CPUF_SSE4_1, cpuLevel(CpuSSE41), false},
    {"avx2", CpuAVX2, CpuSwitch::SSE2, CPUF_AVX2, cpuLevel(CpuAVX2), false},
    {"avx512", CpuAVX512, CpuSwitch::SSE2, CPUF_AVX512, cpuLevel(CpuAVX512), false},
    {"avx512vbmi", CpuAVX512VBMI, CpuSwitch::SSE2, CPUF_AVX512_VBMI, cpuLevel(CpuAVX512VBMI), false},
};
// Counted here because the header declares the array without a size, and sizeof needs the complete
// type.
const size_t kCpuLevelCount = sizeof kCpuLevels / sizeof kCpuLevels[0];

const CpuLevelInfo* cpuLevelInfo(CpuFlag flag) {
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].flag == flag) return &kCpuLevels[i];
    return nullptr;
}

CpuFlags cpuFlagsForHost(long hostFlags) {
    CpuFlags flags = 0;
    // The test for a zero hostBit is needed because masking with 0 would drop sse3: hostFlags of 0
    // still gives CpuSSE3.
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].hostBit == 0 || (hostFlags & kCpuLevels[i].hostBit)) flags |= kCpuLevels[i].flag;
    return flags;
}

long runnableHostFlags(long detected) {
    long flags = detected;
#if PELLIX_X86
    // Even a detected value of 0 gains the MMX, integer SSE, 3DNow! and SSE2 bits; AVX2, for one,
    // stays out unless detected.
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].anyX86_64) flags |= kCpuLevels[i].hostBit;
#endif
    return flags;
}

}  // namespace Pellix
