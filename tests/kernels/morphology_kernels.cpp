// The morphology kernel families: expand and inpand in every neighbourhood, coordinate texts
// among them, and inflate and deflate, on bytes and on 16-bit samples of 9, 10, 12 and 16 bits,
// with thresholds from the case's seed (negative ones and ones beyond the largest sample
// included, where the vector kernels take other paths).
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

int32_t threshold(uint32_t seed, int bits) {
    const int32_t max = (1 << bits) - 1;
    const int32_t special[] = {-300, -256, -max - 1, -max - 2, -70000, -5, -1, 0, 1, max - 1, max, max + 1,
                               65536, 1000000, INT32_MAX, INT32_MIN};
    std::mt19937 rng(seed);
    return rng() % 3 == 0 ? special[rng() % std::size(special)] : static_cast<int32_t>(rng() % (max + 1));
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

template <class T>
uint64_t callMorphology(MorphologyKernel<T> k, const KernelCase& c, bool withCoordinates) {
    const std::vector<int32_t> offsets = withCoordinates ? coordinates(c.seed) : std::vector<int32_t>{};
    k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, threshold(c.seed, c.bits), offsets.data(),
      static_cast<int32_t>(offsets.size()), c.width, c.height, c.bits);
    return 0;
}

template <class T>
void registerMorphologyFamilies() {
    const bool deep = sizeof(T) == 2;
    const std::string suffix = deep ? "_u16" : "";
    auto add = [&](const std::string& name, auto build, bool withCoordinates) {
        KernelFamily f = kernelFamily(name + suffix, 1, build, [withCoordinates](MorphologyKernel<T> k, const KernelCase& c) {
            return callMorphology(k, c, withCoordinates);
        });
        if (deep) f.depths = kDeepDepths;
        registerKernelFamily(std::move(f));
    };
    const std::pair<const char*, Neighbourhood> modes[] = {
        {"square", Neighbourhood::Square},       {"horizontal", Neighbourhood::Horizontal},
        {"vertical", Neighbourhood::Vertical},   {"both", Neighbourhood::Both},
        {"coordinates", Neighbourhood::Coordinates}};
    for (const auto& [mode, neighbourhood] : modes) {
        const bool withCoordinates = neighbourhood == Neighbourhood::Coordinates;
        const Neighbourhood n = neighbourhood;
        add(std::string("expand_") + mode, [n](uint32_t) { return expandKernels<T>(n); }, withCoordinates);
        add(std::string("inpand_") + mode, [n](uint32_t) { return inpandKernels<T>(n); }, withCoordinates);
    }
    add("inflate", [](uint32_t) { return inflateKernels<T>(); }, false);
    add("deflate", [](uint32_t) { return deflateKernels<T>(); }, false);
}

const bool registered = [] {
    registerMorphologyFamilies<uint8_t>();
    registerMorphologyFamilies<uint16_t>();
    return true;
}();

}  // namespace
}  // namespace PellixTest
