// The lookup-table kernel families, with random tables.
#include <random>

#include "filters/lut/lut.h"
#include "filters/lut/lutxy.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

// A table of `size` random bytes from the case's seed, the same for every entry.
std::vector<uint8_t> randomTable(uint32_t seed, size_t size) {
    std::vector<uint8_t> t(size);
    std::mt19937 rng(seed);
    for (uint8_t& b : t) b = static_cast<uint8_t>(rng());
    return t;
}

const bool registered = [] {
    registerKernelFamily("lut", 0, [](uint32_t) { return lutKernels<uint8_t>(); },
                         [](LutKernel<uint8_t> k, const KernelCase& c) {
                             const std::vector<uint8_t> table = randomTable(c.seed, 256);
                             k(c.dst.ptr, c.dst.pitch, c.width, c.height, table.data());
                             return 0;
                         });
    registerKernelFamily("lut_from_source", 1, [](uint32_t) { return lutFromSourceKernels<uint8_t>(); },
                         [](LutFromSourceKernel<uint8_t> k, const KernelCase& c) {
                             const std::vector<uint8_t> table = randomTable(c.seed, 256);
                             k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.width, c.height, table.data());
                             return 0;
                         });
    registerKernelFamily("lutxy", 1, [](uint32_t) { return lutxyKernels<uint8_t>(); },
                         [](LutxyKernel<uint8_t> k, const KernelCase& c) {
                             const std::vector<uint8_t> table = randomTable(c.seed, 65536);
                             k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.width, c.height, table.data());
                             return 0;
                         });
    return true;
}();

}  // namespace
}  // namespace PellixTest
