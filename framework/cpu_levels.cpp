#include "framework/cpu_levels.h"

namespace Pellix {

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
