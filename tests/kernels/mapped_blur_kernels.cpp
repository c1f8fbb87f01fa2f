// The px_mappedblur kernel families, replace and dump, with blocks from the case's seed: small
// ones the vector kernels take (normalisations positive, negative, powers of two and others;
// some of one weight throughout) and larger ones they leave to the plain kernel, and for 16-bit
// samples blocks whose sums need 32-bit lanes or more; the map is the second source. On bytes
// and on 16-bit samples of 9, 10, 12 and 16 bits.
#include <random>

#include "filters/neighbourhood/mapped_blur.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

Coefficients3x3 blurBlock(uint32_t seed, bool deep) {
    std::mt19937 rng(seed ^ 0x165667b1u);
    Coefficients3x3 k;
    int reach = rng() % 5 == 0 ? 60 : rng() % 2 ? 14 : 3;
    if (deep && rng() % 6 == 0) reach = rng() % 2 ? 3000 : 32767;
    for (int16_t& c : k.c) c = static_cast<int16_t>(static_cast<int>(rng() % (2 * reach + 1)) - reach);
    if (rng() % 4 == 0) k.c[4] = 0;
    static const int16_t kNorms[] = {1, 2, 3, 9, 16, 100, 127, 128, 129, -1, -7, -128, 3000, -32768, 32767};
    const int32_t sum = magnitudeSum(k);
    k.n = rng() % 2 ? static_cast<int16_t>(sum == 0 ? 1 : sum) : kNorms[rng() % std::size(kNorms)];
    // Every weight the same (the box among them), which the 16-bit kernels sum before weighing.
    if (rng() % 5 == 0)
        for (int16_t& c : k.c) c = k.c[0];
    return k;
}

template <class T>
void registerBlurFamilies() {
    constexpr bool deep = sizeof(T) == 2;
    for (MappedBlurMode mode : {MappedBlurMode::Replace, MappedBlurMode::Dump}) {
        KernelFamily f = kernelFamily(
            std::string(mode == MappedBlurMode::Replace ? "mappedblur_replace" : "mappedblur_dump") +
                (deep ? "_u16" : ""),
            2, [mode](uint32_t seed) { return mappedBlurKernels<T>(mode, blurBlock(seed, deep)); },
            [](MappedBlurKernel<T> k, const KernelCase& c) {
                const Coefficients3x3 block = blurBlock(c.seed, deep);
                k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, c.src[1].as<const T>(),
                  c.src[1].pitch, &block, c.width, c.height, c.bits);
                return uint64_t(0);
            });
        if (deep) f.depths = kDeepDepths;
        registerKernelFamily(std::move(f));
    }
}

const bool registered = [] {
    registerBlurFamilies<uint8_t>();
    registerBlurFamilies<uint16_t>();
    return true;
}();

}  // namespace
}  // namespace PellixTest
