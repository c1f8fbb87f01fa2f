// The processor levels the module knows: one row per level, and everything that lists levels
// (argument parsing, kernel lists, tests, benchmarks, the fuzzer) reads this table. Adding a level
// means adding a row.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
// The SIMD variants are written for the x86-64 baseline (MMX, SSE and SSE2 always present);
// anything beyond it comes from per-file flags (the files named *_ssse3.cpp, *_sse41.cpp,
// *_avx2.cpp, *_avx512.cpp and *_avx512vbmi.cpp) or per-function target attributes (the
// MMX-era forms). Other targets build the plain kernels.
#define PELLIX_X86 1
#else
#define PELLIX_X86 0
#endif

namespace Pellix {

using CpuFlags = int32_t;
using CpuLevel = int32_t;

enum CpuFlag : CpuFlags {
    CpuMMX = 1,
    CpuISSE = 2,
    CpuSSE2 = 4,
    CpuSSE3 = 8,
    Cpu3DNow = 16,
    Cpu3DNowExt = 32,
    CpuSSSE3 = 64,
    CpuSSE41 = 128,
    CpuAVX2 = 256,
    CpuAVX512 = 512,       // AVX-512 F, BW and VL together
    CpuAVX512VBMI = 1024,  // AVX-512 VBMI, on top of CpuAVX512
};

// The six processor switches every filter takes, in the order of its signature.
enum class CpuSwitch : int32_t { MMX = 0, ISSE = 1, SSE2 = 2, SSE3 = 3, D3Now = 4, D3Now2 = 5 };
inline constexpr int kCpuSwitchCount = 6;

struct CpuLevelInfo {
    const char* name;    // as --cpu, the harnesses and the benchmarks name it
    CpuFlag flag;        // the module's bit
    CpuSwitch allowedBy; // the switch that must be on for kernels of this level to be used
    long hostBit;        // the host's CPUF_* bit that reports the feature; 0: taken as given
    CpuLevel level;      // the kernel level of variants written for this feature (higher wins)
    // Its kernels execute nothing that an x86-64 processor lacks: MMX, integer SSE and SSE2 are
    // part of x86-64, and the 3DNow! kernels are MMX code with prefetchw hints, which processors
    // without 3DNow! execute as no-ops. Harnesses may run these levels on any x86-64 machine;
    // the others only where the processor has the feature.
    bool anyX86_64;
};

// The kernel level of variants written for `flag` (higher wins); 0 for a combination or an unknown
// bit. A constant expression, so that the instruction-set files' constant tables of kernels need
// nothing of the table below.
constexpr CpuLevel cpuLevel(CpuFlag flag) {
    switch (flag) {
        case CpuMMX: return 1;
        case CpuISSE: return 2;
        case Cpu3DNow: return 3;
        case Cpu3DNowExt: return 4;
        case CpuSSE3: return 5;
        case CpuSSE2: return 10;
        case CpuSSSE3: return 11;
        case CpuSSE41: return 12;
        case CpuAVX2: return 13;
        case CpuAVX512: return 14;
        case CpuAVX512VBMI: return 15;
    }
    return 0;
}

// In the order of increasing capability. The levels of the first rows are the usual ones; the
// filters whose historical variants use other numbers among 1..9 keep them.
extern const CpuLevelInfo kCpuLevels[];
extern const size_t kCpuLevelCount;

// The row of a flag; null for a combination or an unknown bit.
const CpuLevelInfo* cpuLevelInfo(CpuFlag flag);

// The CpuFlags of an instance whose switches are all on, on a host reporting `hostFlags`
// (CPUF_* bits); the levels whose row has no host bit are in.
CpuFlags cpuFlagsForHost(long hostFlags);
// The CPUF_* bits whose kernels can run where the host detected `detected`: those, and on
// x86-64 the levels that run on any x86-64 processor.
long runnableHostFlags(long detected);

}  // namespace Pellix
