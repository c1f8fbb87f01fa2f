// The morphology kernel families: expand and inpand in every neighbourhood, coordinate texts
// among them, and inflate and deflate, with thresholds from the case's seed (negative ones and
// ones beyond 255 included, where the vector kernels take other paths).
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

int32_t threshold(uint32_t seed) {
    static const int32_t kSpecial[] = {-300, -256, -5, -1, 0, 1, 255, 256, 1000, INT32_MAX};
    std::mt19937 rng(seed);
    return rng() % 3 == 0 ? kSpecial[rng() % std::size(kSpecial)] : static_cast<int32_t>(rng() % 256);
}

// Offsets near the centre, a few reaching far or to the ends of the 32-bit range; now and then
// more than one chunk of the vector kernels' rows (32), or an odd count whose last integer the
// kernels ignore, or no pair at all.
std::vector<int32_t> coordinates(uint32_t seed) {
    std::mt19937 rng(seed ^ 0x5bd1e995u);
    std::vector<int32_t> c;
    const int pairs = rng() % 6 == 0 ? 30 + static_cast<int>(rng() % 50) : static_cast<int>(rng() % 14);
    for (int i = 0; i < 2 * pairs; ++i) {
        const uint32_t r = rng() % 40;
        c.push_back(r == 0 ? INT32_MIN : r == 1 ? INT32_MAX : r < 4 ? static_cast<int32_t>(rng() % 400) - 200
                                                                    : static_cast<int32_t>(rng() % 9) - 4);
    }
    if (rng() % 5 == 0) c.push_back(1);
    return c;
}

uint64_t callMorphology(MorphologyKernel<uint8_t> k, const KernelCase& c, bool withCoordinates) {
    const std::vector<int32_t> offsets = withCoordinates ? coordinates(c.seed) : std::vector<int32_t>{};
    k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, threshold(c.seed), offsets.data(),
      static_cast<int32_t>(offsets.size()), c.width, c.height);
    return 0;
}

const bool registered = [] {
    const std::pair<const char*, Neighbourhood> modes[] = {
        {"square", Neighbourhood::Square},       {"horizontal", Neighbourhood::Horizontal},
        {"vertical", Neighbourhood::Vertical},   {"both", Neighbourhood::Both},
        {"coordinates", Neighbourhood::Coordinates}};
    for (const auto& [mode, neighbourhood] : modes) {
        const bool withCoordinates = neighbourhood == Neighbourhood::Coordinates;
        auto call = [withCoordinates](MorphologyKernel<uint8_t> k, const KernelCase& c) {
            return callMorphology(k, c, withCoordinates);
        };
        const Neighbourhood n = neighbourhood;
        registerKernelFamily(std::string("expand_") + mode, 1, [n](uint32_t) { return expandKernels<uint8_t>(n); },
                             call);
        registerKernelFamily(std::string("inpand_") + mode, 1, [n](uint32_t) { return inpandKernels<uint8_t>(n); },
                             call);
    }
    auto call = [](MorphologyKernel<uint8_t> k, const KernelCase& c) { return callMorphology(k, c, false); };
    registerKernelFamily("inflate", 1, [](uint32_t) { return inflateKernels<uint8_t>(); }, call);
    registerKernelFamily("deflate", 1, [](uint32_t) { return deflateKernels<uint8_t>(); }, call);
    return true;
}();

}  // namespace
}  // namespace PellixTest
