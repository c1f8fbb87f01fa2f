// Kernel candidates and their selection. A kernel is a plain function over raw planes; each
// operation keeps its variants in a KernelList, and for every plane of every frame the best
// variant that the allowed processor features and the rectangle permit is picked.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/cpu_levels.h"

namespace Pellix {

using AlignClass = int32_t;

// 31 for a multiple of 32, 15 of 16, 7 of 8, 3 of 4, 1 for even, 0 for odd.
AlignClass alignClass(uint64_t x);

// Kernels of every operation are stored type-erased and cast back by the filter that added them;
// each filter has one kernel signature, so the cast always restores the original type.
using AnyKernel = void (*)();
template <class F>
F kernelAs(AnyKernel k) { return reinterpret_cast<F>(k); }

struct KernelEntry {
    AnyKernel function = nullptr;
    CpuLevel level = 0;
    CpuFlags requiredFlags = 0;
    AlignClass widthAlign = 0;
    AlignClass heightAlign = 0;
    AlignClass pointerAlign = 0;
};

struct KernelQuery {
    CpuFlags cpuFlags = 0;
    AlignClass width = 0;
    AlignClass height = 0;
    AlignClass pointer = 0;
};

KernelQuery makeQuery(CpuFlags cpuFlags, int32_t width, int32_t height, const void* dst, int32_t pitch);

class KernelList {
public:
    void add(const KernelEntry& entry) { entries_.push_back(entry); }
    template <class F>
    void add(F function, CpuLevel level, CpuFlags requiredFlags, AlignClass widthAlign = 0) {
        add(KernelEntry{reinterpret_cast<AnyKernel>(function), level, requiredFlags, widthAlign, 0, 0});
    }
    // The highest-level usable entry; of equal levels the first added. Null for an empty list.
    AnyKernel select(const KernelQuery& query) const;
    const KernelEntry* selectEntry(const KernelQuery& query) const;

    bool empty() const { return entries_.empty(); }
    const std::vector<KernelEntry>& entries() const { return entries_; }

private:
    std::vector<KernelEntry> entries_;
};

// The vector variants of one kernel, one per register width (16, 32 and 64 bytes), each at the
// level of its instruction set; they take every width. Null entries are left out.
template <class F>
void addVectorKernels(KernelList& list, F sse2, F avx2, F avx512) {
    if (sse2) list.add(sse2, cpuLevel(CpuSSE2), CpuSSE2);
    if (avx2) list.add(avx2, cpuLevel(CpuAVX2), CpuAVX2);
    if (avx512) list.add(avx512, cpuLevel(CpuAVX512), CpuAVX512);
}

}  // namespace Pellix
