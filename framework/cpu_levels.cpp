#include "framework/cpu_levels.h"

#include "host/plugin_interface.h"

namespace Pellix {

const CpuLevelInfo kCpuLevels[] = {
    {"mmx", CpuMMX, CpuSwitch::MMX, CPUF_MMX, 1},
    {"isse", CpuISSE, CpuSwitch::ISSE, CPUF_INTEGER_SSE, 2},
    {"3dnow", Cpu3DNow, CpuSwitch::D3Now, CPUF_3DNOW, 3},
    {"3dnowext", Cpu3DNowExt, CpuSwitch::D3Now2, CPUF_3DNOW_EXT, 4},
    {"sse3", CpuSSE3, CpuSwitch::SSE3, 0, 5},
    {"sse2", CpuSSE2, CpuSwitch::SSE2, CPUF_SSE2, 10},
    {"ssse3", CpuSSSE3, CpuSwitch::SSE2, CPUF_SSSE3, 11},
    {"sse4.1", CpuSSE41, CpuSwitch::SSE2, CPUF_SSE4_1, 12},
    {"avx2", CpuAVX2, CpuSwitch::SSE2, CPUF_AVX2, 13},
    {"avx512", CpuAVX512, CpuSwitch::SSE2, CPUF_AVX512, 14},
    {"avx512vbmi", CpuAVX512VBMI, CpuSwitch::SSE2, CPUF_AVX512_VBMI, 15},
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

}  // namespace Pellix
