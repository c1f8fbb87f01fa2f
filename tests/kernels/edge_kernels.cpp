// The px_edge kernel families: the built-in detectors, and custom blocks from the case's seed
// (powers of two and other normalisations, negative ones, magnitudes above 255, sums at the
// 16-bit limit and beyond it), with thresholds from the seed, t1 above t2 and t1 = 255 included.
#include <random>

#include "filters/neighbourhood/edge.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

Coefficients3x3 customBlock(uint32_t seed) {
    std::mt19937 rng(seed ^ 0x27d4eb2fu);
    Coefficients3x3 k;
    const int reach = rng() % 4 == 0 ? 200 : rng() % 2 ? 15 : 4;
    for (int16_t& c : k.c) c = static_cast<int16_t>(static_cast<int>(rng() % (2 * reach + 1)) - reach);
    static const int16_t kNorms[] = {1, 2, 3, 7, 16, 27, 64, 100, 128, 255, -1, -4, -9, 1000, -32768, 32767};
    k.n = rng() % 3 == 0 ? edgeDefaultNormalisation(static_cast<int16_t>(magnitudeSum(k)))
                         : kNorms[rng() % std::size(kNorms)];
    return k;
}

const bool registered = [] {
    const std::pair<const char*, EdgeDetector> detectors[] = {{"edge_sobel", EdgeDetector::Sobel},
                                                              {"edge_roberts", EdgeDetector::Roberts},
                                                              {"edge_laplace", EdgeDetector::Laplace},
                                                              {"edge_custom", EdgeDetector::Custom}};
    for (const auto& [name, detector] : detectors) {
        const EdgeDetector d = detector;
        registerKernelFamily(
            name, 1, [d](uint32_t seed) { return edgeKernels<uint8_t>(d, customBlock(seed)); },
            [](EdgeKernel<uint8_t> k, const KernelCase& c) {
                const Coefficients3x3 block = customBlock(c.seed);
                k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, &block, byteSetting(c.seed, 0),
                  byteSetting(c.seed, 1), c.width, c.height);
                return uint64_t(0);
            });
    }
    return true;
}();

}  // namespace
}  // namespace PellixTest
