// The morphology kernel lists called directly: every entry this processor can run against the
// plain entry, on random rectangles and thresholds, for every fixed neighbourhood, coordinate
// texts (short and long, near and far-reaching, odd counts) and the means. The destination's
// padding between rows must come back untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"
#include "support/kernel_variants.h"

namespace PellixTest {
namespace {

using namespace Pellix;

const int32_t kThresholds[] = {-300, -256, -5, 0, 1, 17, 40, 254, 255, 256, 1000};

// Offsets near the centre, sometimes beyond the rectangle or the 32-bit ends; now and then more
// than one chunk of rows, or an odd count whose last integer the kernels ignore.
std::vector<int32_t> randomCoordinates(std::mt19937& rng) {
    std::vector<int32_t> c;
    const int pairs = rng() % 6 == 0 ? 30 + static_cast<int>(rng() % 50) : static_cast<int>(rng() % 14);
    for (int i = 0; i < pairs; ++i) {
        for (int d = 0; d < 2; ++d) {
            const uint32_t r = rng() % 40;
            c.push_back(r == 0 ? INT32_MIN : r == 1 ? INT32_MAX : r < 4 ? static_cast<int32_t>(rng() % 400) - 200
                                                                        : static_cast<int32_t>(rng() % 9) - 4);
        }
    }
    if (rng() % 5 == 0) c.push_back(1);
    return c;
}

void expectVariantsMatchPlain(const KernelList& list, const std::string& name, bool coordinates) {
    const auto plain = kernelAs<MorphologyKernel>(list.entries()[0].function);
    std::mt19937 rng(7);
    for (const KernelEntry* e : runnableVariants(list)) {
        const auto variant = kernelAs<MorphologyKernel>(e->function);
        for (int round = 0; round < 300; ++round) {
            const KernelArea a = randomArea(rng, *e);
            const std::vector<uint8_t> src = round % 2 ? randomBytes(rng, a.bytes()) : fewValues(rng, a.bytes());
            const int32_t t = kThresholds[rng() % std::size(kThresholds)];
            const std::vector<int32_t> offsets = coordinates ? randomCoordinates(rng) : std::vector<int32_t>{};
            const int32_t count = static_cast<int32_t>(offsets.size());
            std::vector<uint8_t> want = randomBytes(rng, a.bytes()), got = want;
            plain(want.data(), a.pitch, src.data(), a.pitch, t, offsets.data(), count, a.width, a.height);
            variant(got.data(), a.pitch, src.data(), a.pitch, t, offsets.data(), count, a.width, a.height);
            ASSERT_EQ(got, want) << name << " " << variantName(*e) << " " << a.width << "x" << a.height << " pitch "
                                 << a.pitch << " threshold " << t << " " << count << " coordinates";
        }
    }
}

TEST(MorphologyVariants, ExpandAndInpandMatchPlainInEveryMode) {
    const std::pair<const char*, Neighbourhood> modes[] = {
        {"square", Neighbourhood::Square}, {"horizontal", Neighbourhood::Horizontal},
        {"vertical", Neighbourhood::Vertical}, {"both", Neighbourhood::Both},
        {"coordinates", Neighbourhood::Coordinates}};
    for (const auto& [mode, neighbourhood] : modes) {
        KernelList expand, inpand;
        addExpandKernels(expand, neighbourhood);
        addInpandKernels(inpand, neighbourhood);
        const bool coordinates = neighbourhood == Neighbourhood::Coordinates;
        expectVariantsMatchPlain(expand, std::string("expand ") + mode, coordinates);
        expectVariantsMatchPlain(inpand, std::string("inpand ") + mode, coordinates);
    }
}

TEST(MorphologyVariants, InflateAndDeflateMatchPlain) {
    KernelList inflate, deflate;
    addInflateKernels(inflate);
    addDeflateKernels(deflate);
    expectVariantsMatchPlain(inflate, "inflate", false);
    expectVariantsMatchPlain(deflate, "deflate", false);
}

}  // namespace
}  // namespace PellixTest
