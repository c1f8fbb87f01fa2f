/*
 * Reduces sizes and addresses to alignment classes that kernel selection can compare with <=; a
 * value of 0 counts as a multiple of 32.
 */
#include "framework/kernels.h"

namespace Pellix {

AlignClass alignClass(uint64_t x) {
    if (x % 32 == 0) return 31;
    if (x % 16 == 0) return 15;
    if (x % 8 == 0) return 7;
    if (x % 4 == 0) return 3;
    if (x % 2 == 0) return 1;
    return 0;
}

KernelQuery makeQuery(CpuFlags cpuFlags, int32_t width, int32_t height, const void* dst, int32_t pitch) {
    KernelQuery q;
    q.cpuFlags = cpuFlags;
    q.width = alignClass(static_cast<uint32_t>(width));
    q.height = alignClass(static_cast<uint32_t>(height));
    // The OR has a low bit clear only where both do: a 32-aligned pointer with pitch 48 gives 15.
    q.pointer = alignClass(reinterpret_cast<uintptr_t>(dst) | static_cast<uint32_t>(pitch));
    return q;
}

}  // namespace Pellix
