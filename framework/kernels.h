// Kernel candidates and their selection. A kernel is a plain function over raw planes; each
// operation keeps its variants in a KernelList of its own kernel type, and for every plane of every
// frame the best variant that the allowed processor features and the rectangle permit is picked.
//
// A filter's variants come from one table per kernel family: a VariantSet per instruction set (the
// plain one first), each holding the family's struct of typed kernel pointers for 8-bit and for
// 16-bit samples, and kernelListOf turns the table into the list of one operation at one sample
// type. Nothing is cast: every pointer keeps its type from the set to the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/cpu_levels.h"
#include "framework/samples.h"

namespace Pellix {

using AlignClass = int32_t;

// 31 for a multiple of 32, 15 of 16, 7 of 8, 3 of 4, 1 for even, 0 for odd.
AlignClass alignClass(uint64_t x);

struct KernelQuery {
    CpuFlags cpuFlags = 0;
    AlignClass width = 0;
    AlignClass height = 0;
    AlignClass pointer = 0;
};

KernelQuery makeQuery(CpuFlags cpuFlags, int32_t width, int32_t height, const void* dst, int32_t pitch);

// What choosing an entry needs, apart from the kernel itself.
struct KernelTerms {
    CpuLevel level = 0;
    CpuFlags requiredFlags = 0;
    AlignClass widthAlign = 0;
    AlignClass heightAlign = 0;
    AlignClass pointerAlign = 0;

    bool fits(const KernelQuery& q) const {
        return (requiredFlags & q.cpuFlags) == requiredFlags && widthAlign <= q.width && heightAlign <= q.height &&
               pointerAlign <= q.pointer;
    }
};

template <class F>
struct KernelEntry : KernelTerms {
    F function = nullptr;
};

template <class F>
class KernelList {
public:
    using Kernel = F;

    void add(const KernelEntry<F>& entry) { entries_.push_back(entry); }
    void add(F function, CpuLevel level, CpuFlags requiredFlags, AlignClass widthAlign = 0) {
        KernelEntry<F> e;
        e.function = function;
        e.level = level;
        e.requiredFlags = requiredFlags;
        e.widthAlign = widthAlign;
        add(e);
    }
    // The highest-level usable entry; of equal levels the first added. Null for an empty list.
    const KernelEntry<F>* selectEntry(const KernelQuery& q) const {
        const KernelEntry<F>* chosen = nullptr;
        for (const KernelEntry<F>& e : entries_)
            if ((!chosen || e.level > chosen->level) && e.level >= 0 && e.fits(q)) chosen = &e;
        return chosen;
    }
    F select(const KernelQuery& q) const {
        const KernelEntry<F>* e = selectEntry(q);
        return e ? e->function : nullptr;
    }

    bool empty() const { return entries_.empty(); }
    const std::vector<KernelEntry<F>>& entries() const { return entries_; }

private:
    std::vector<KernelEntry<F>> entries_;
};

// One instruction set's kernels of a family: Kernels<T> is the family's struct of typed kernel
// pointers for samples T, and every kernel of the set needs the same flags and width class and
// stands at the same level. A null pointer is an operation the set has no form of (at that depth).
template <template <class> class Kernels>
struct VariantSet {
    CpuFlags requiredFlags;
    CpuLevel level;
    AlignClass widthAlign;
    Kernels<uint8_t> u8;
    Kernels<uint16_t> u16;

    template <class T>
    constexpr const Kernels<T>& of() const {
        static_assert(kIsSample<T>);
        if constexpr (std::is_same_v<T, uint8_t>) return u8;
        else return u16;
    }
};

// A vector instruction set: its flag's level, any width.
template <template <class> class Kernels>
constexpr VariantSet<Kernels> vectorSet(CpuFlag flag, const Kernels<uint8_t>& u8, const Kernels<uint16_t>& u16 = {},
                                        CpuFlags alsoNeeds = 0) {
    return {flag | alsoNeeds, cpuLevel(flag), 0, u8, u16};
}

// A family's sets in order: the plain set (level 0, no flags, any width) first, then the
// instruction sets this build has.
template <template <class> class Kernels>
struct VariantTable {
    const VariantSet<Kernels>* const* sets;
    size_t count;
};

template <template <class> class Kernels, size_t N>
constexpr VariantTable<Kernels> variantTable(const VariantSet<Kernels>* const (&sets)[N]) {
    return {sets, N};
}

// The list of one operation at samples T: pick(set's Kernels<T>) of every set that accept(set)
// takes (by default all), null ones left out.
template <class T, template <class> class Kernels, class Pick, class Accept>
auto kernelListOf(const VariantTable<Kernels>& table, Pick pick, Accept accept) {
    using F = std::decay_t<decltype(pick(std::declval<const Kernels<T>&>()))>;
    KernelList<F> list;
    for (size_t i = 0; i < table.count; ++i) {
        const VariantSet<Kernels>& set = *table.sets[i];
        if (!accept(set)) continue;
        if (const F f = pick(set.template of<T>())) list.add(f, set.level, set.requiredFlags, set.widthAlign);
    }
    return list;
}
template <class T, template <class> class Kernels, class Pick>
auto kernelListOf(const VariantTable<Kernels>& table, Pick pick) {
    return kernelListOf<T>(table, pick, [](const VariantSet<Kernels>&) { return true; });
}

}  // namespace Pellix
