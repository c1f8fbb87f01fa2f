/*
 * Picks the entries of a kernel list that this processor can run and makes random areas and sample
 * buffers to call them on. The CPU level table drives both the choice of entries and their names.
 * Areas and data come from the caller's generator, so its seed and the order of calls decide the
 * case.
 */
#include "support/kernel_variants.h"

#include "framework/cpu_levels.h"
#include "host/cpu_features.h"

namespace PellixTest {

using namespace Pellix;

std::vector<const KernelEntry*> runnableVariants(const KernelList& list) {
    const long host = PellixHost::detectCpuFlags();
    CpuFlags machine = 0;
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (!kCpuLevels[i].hostBit || (host & kCpuLevels[i].hostBit)) machine |= kCpuLevels[i].flag;
    std::vector<const KernelEntry*> out;
    for (size_t i = 1; i < list.entries().size(); ++i) {
        const KernelEntry& e = list.entries()[i];
        // Every required flag must be present, so an entry requiring none passes. The pointers
        // refer into the list, which must outlive them.
        if ((e.requiredFlags & machine) == e.requiredFlags) out.push_back(&e);
    }
    return out;
}

std::string variantName(const KernelEntry& entry) {
    // The most capable feature the entry needs names it (an integer-SSE kernel needs MMX too).
    std::string name = "plain";
    // Later matches overwrite earlier ones, so the name depends on the order of kCpuLevels.
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (entry.requiredFlags & kCpuLevels[i].flag) name = kCpuLevels[i].name;
    return name + " (level " + std::to_string(entry.level) + ")";
}

KernelArea randomArea(std::mt19937& rng, const KernelEntry& entry, int32_t maxWidth) {
    KernelArea a;
    a.width = 1 + static_cast<int32_t>(rng() % maxWidth);
    // Rounds up when widthAlign is a power of two minus one: with 7, width 10 becomes 17 & ~7 =
    // 16. The result can exceed maxWidth.
    if (entry.widthAlign) a.width = (a.width + entry.widthAlign) & ~entry.widthAlign;
    a.height = 1 + static_cast<int32_t>(rng() % (rng() % 4 ? 9 : 40));
    a.pitch = a.width + static_cast<int32_t>(rng() % 3 == 0 ? 0 : rng() % 70);
    return a;
}

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

std::vector<uint8_t> fewValues(std::mt19937& rng, size_t n) {
    static const uint8_t values[] = {0, 1, 2, 100, 101, 254, 255};
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = values[rng() % 7];
    return v;
}

}  // namespace PellixTest
