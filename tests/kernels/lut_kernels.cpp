// The lookup-table kernel families, with random tables: bytes, and 16-bit samples at 9, 10, 12 and
// 16 bits (tables of two samples at 9 and 10 bits, the depths that have them). Samples of a case
// stay within its depth; the kernels' reading of larger words as the largest is the filters' test.
#include <random>

#include "filters/lut/lut.h"
#include "filters/lut/lutxy.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

// A table of `entries` random samples of `bits` bits from the case's seed, the same for every
// entry of the list; the last one made is kept, as every entry of a case asks for it.
template <class T>
const T* randomTable(uint32_t seed, int bits, size_t entries) {
    static std::vector<T> table;
    static uint64_t made = ~0ull;
    const uint64_t key = (uint64_t(seed) << 8) | uint64_t(bits);
    if (made != key) {
        table.resize(entries);
        std::mt19937 rng(seed);
        for (T& v : table) v = static_cast<T>(rng() & sampleMax(bits));
        made = key;
    }
    return table.data();
}

template <class T>
void registerLutFamilies() {
    const bool deep = sizeof(T) == 2;
    const std::string suffix = deep ? "_u16" : "";
    // One entry more than the samples at depth: the vector lookups read past the last.
    auto entries = [](int bits) { return (size_t(1) << bits) + (bits > 8 ? 1 : 0); };
    auto add = [&](const std::string& name, int sources, std::vector<int> depths, auto build, auto call) {
        KernelFamily f = kernelFamily(name + suffix, sources, build, call);
        if (deep) f.depths = std::move(depths);
        registerKernelFamily(std::move(f));
    };
    add("lut", 0, kDeepDepths, [](uint32_t) { return lutKernels<T>(); },
        [entries](LutKernel<T> k, const KernelCase& c) {
            k(c.dst.as<T>(), c.dst.pitch, c.width, c.height, randomTable<T>(c.seed, c.bits, entries(c.bits)), c.bits);
            return 0;
        });
    add("lut_from_source", 1, kDeepDepths, [](uint32_t) { return lutFromSourceKernels<T>(); },
        [entries](LutFromSourceKernel<T> k, const KernelCase& c) {
            k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, c.width, c.height,
              randomTable<T>(c.seed, c.bits, entries(c.bits)), c.bits);
            return 0;
        });
    add("lutxy", 1, {9, 10}, [](uint32_t) { return lutxyKernels<T>(); },
        [entries](LutxyKernel<T> k, const KernelCase& c) {
            k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, c.width, c.height,
              randomTable<T>(c.seed, c.bits, entries(2 * c.bits)), c.bits);
            return 0;
        });
}

const bool registered = [] {
    registerLutFamilies<uint8_t>();
    registerLutFamilies<uint16_t>();
    return true;
}();

}  // namespace
}  // namespace PellixTest
