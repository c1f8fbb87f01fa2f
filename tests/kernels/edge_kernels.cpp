// The px_edge kernel families: the built-in detectors, and custom blocks from the case's seed
// (powers of two and other normalisations, negative ones, magnitudes above the largest sample,
// sums at the 16-bit limit and beyond it, and at 16 bits beyond 32 bits), with thresholds from
// the seed, t1 above t2 and t1 at the largest sample included; on bytes and on 16-bit samples
// of 9, 10, 12 and 16 bits.
#include <random>

#include "filters/neighbourhood/edge.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

Coefficients3x3 customBlock(uint32_t seed, bool deep) {
    std::mt19937 rng(seed ^ 0x27d4eb2fu);
    Coefficients3x3 k;
    int reach = rng() % 4 == 0 ? 200 : rng() % 2 ? 15 : 4;
    if (deep && rng() % 6 == 0) reach = 32767;  // sums of 16-bit samples past 32 bits
    for (int16_t& c : k.c) c = static_cast<int16_t>(static_cast<int>(rng() % (2 * reach + 1)) - reach);
    static const int16_t kNorms[] = {1, 2, 3, 7, 16, 27, 64, 100, 128, 255, -1, -4, -9, 1000, -32768, 32767};
    k.n = rng() % 3 == 0 ? edgeDefaultNormalisation(static_cast<int16_t>(magnitudeSum(k)))
                         : kNorms[rng() % std::size(kNorms)];
    return k;
}

template <class T>
void registerEdgeFamilies() {
    constexpr bool deep = sizeof(T) == 2;
    const std::pair<const char*, EdgeDetector> detectors[] = {{"edge_sobel", EdgeDetector::Sobel},
                                                              {"edge_roberts", EdgeDetector::Roberts},
                                                              {"edge_laplace", EdgeDetector::Laplace},
                                                              {"edge_custom", EdgeDetector::Custom}};
    for (const auto& [name, detector] : detectors) {
        const EdgeDetector d = detector;
        KernelFamily f = kernelFamily(
            std::string(name) + (deep ? "_u16" : ""), 1,
            [d](uint32_t seed) { return edgeKernels<T>(d, customBlock(seed, deep)); },
            [](EdgeKernel<T> k, const KernelCase& c) {
                const Coefficients3x3 block = customBlock(c.seed, deep);
                k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, &block,
                  sampleSetting(c.seed, 0, c.bits), sampleSetting(c.seed, 1, c.bits), c.width, c.height, c.bits);
                return uint64_t(0);
            });
        if (deep) f.depths = kDeepDepths;
        registerKernelFamily(std::move(f));
    }
}

const bool registered = [] {
    registerEdgeFamilies<uint8_t>();
    registerEdgeFamilies<uint16_t>();
    return true;
}();

}  // namespace
}  // namespace PellixTest
