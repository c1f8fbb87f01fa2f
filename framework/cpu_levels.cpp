#include "framework/cpu_levels.h"

#include "host/plugin_interface.h"

namespace Pellix {

const CpuLevelInfo kCpuLevels[] = {
    {"mmx", CpuMMX, CpuSwitch::MMX, CPUF_MMX, 1, true},
    {"isse", CpuISSE, CpuSwitch::ISSE, CPUF_INTEGER_SSE, 2, true},
    {"3dnow", Cpu3DNow, CpuSwitch::D3Now, CPUF_3DNOW, 3, true},
    {"3dnowext", Cpu3DNowExt, CpuSwitch::D3Now2, CPUF_3DNOW_EXT, 4, false},
    {"sse3", CpuSSE3, CpuSwitch::SSE3, 0, 5, false},
    {"sse2", CpuSSE2, CpuSwitch::SSE2, CPUF_SSE2, 10, true},
    {"ssse3", CpuSSSE3, CpuSwitch::SSE2, CPUF_SSSE3, 11, false},
    {"sse4.1", CpuSSE41, CpuSwitch::SSE2, CPUF_SSE4_1, 12, false},
    {"avx2", CpuAVX2, CpuSwitch::SSE2, CPUF_AVX2, 13, false},
    {"avx512", CpuAVX512, CpuSwitch::SSE2, CPUF_AVX512, 14, false},
    {"avx512vbmi", CpuAVX512VBMI, CpuSwitch::SSE2, CPUF_AVX512_VBMI, 15, false},
};
const size_t kCpuLevelCount = sizeof kCpuLevels / sizeof kCpuLevels[0];

const CpuLevelInfo* cpuLevelInfo(CpuFlag flag) {
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].flag == flag) return &kCpuLevels[i];
    return nullptr;
}

CpuLevel cpuLevel(CpuFlag flag) {
    const CpuLevelInfo* row = cpuLevelInfo(flag);
    return row ? row->level : 0;
}

CpuFlags cpuFlagsForHost(long hostFlags) {
    CpuFlags flags = 0;
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].hostBit == 0 || (hostFlags & kCpuLevels[i].hostBit)) flags |= kCpuLevels[i].flag;
    return flags;
}

long runnableHostFlags(long detected) {
    long flags = detected;
#if PELLIX_X86
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].anyX86_64) flags |= kCpuLevels[i].hostBit;
#endif
    return flags;
}

}  // namespace Pellix
