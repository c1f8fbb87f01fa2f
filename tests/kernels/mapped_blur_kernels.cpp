// The px_mappedblur kernel families, replace and dump, with blocks from the case's seed: small
// ones the vector kernels take (normalisations positive, negative, powers of two and others)
// and larger ones they leave to the plain kernel; the map is the second source.
#include <random>

#include "filters/neighbourhood/mapped_blur.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

Coefficients3x3 blurBlock(uint32_t seed) {
    std::mt19937 rng(seed ^ 0x165667b1u);
    Coefficients3x3 k;
    const int reach = rng() % 5 == 0 ? 60 : rng() % 2 ? 14 : 3;
    for (int16_t& c : k.c) c = static_cast<int16_t>(static_cast<int>(rng() % (2 * reach + 1)) - reach);
    if (rng() % 4 == 0) k.c[4] = 0;
    static const int16_t kNorms[] = {1, 2, 3, 9, 16, 100, 127, 128, 129, -1, -7, -128, 3000};
    const int32_t sum = magnitudeSum(k);
    k.n = rng() % 2 ? static_cast<int16_t>(sum == 0 ? 1 : sum) : kNorms[rng() % std::size(kNorms)];
    return k;
}

const bool registered = [] {
    for (MappedBlurMode mode : {MappedBlurMode::Replace, MappedBlurMode::Dump}) {
        registerKernelFamily(
            mode == MappedBlurMode::Replace ? "mappedblur_replace" : "mappedblur_dump", 2,
            [mode](uint32_t seed) { return mappedBlurKernels<uint8_t>(mode, blurBlock(seed)); },
            [](MappedBlurKernel<uint8_t> k, const KernelCase& c) {
                const Coefficients3x3 block = blurBlock(c.seed);
                k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.src[1].ptr, c.src[1].pitch, &block, c.width,
                  c.height);
                return uint64_t(0);
            });
    }
    return true;
}();

}  // namespace
}  // namespace PellixTest
