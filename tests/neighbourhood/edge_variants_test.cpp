// The px_edge kernel lists called directly: every entry this processor can run against the plain
// entry, for the built-in detectors and custom blocks whose n is a power of two, another number,
// negative, or small enough for magnitudes above 255, on random rectangles and thresholds
// (t1 above t2 and t1 = 255 included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/neighbourhood/edge.h"
#include "support/kernel_variants.h"

namespace PellixTest {
namespace {

using namespace Pellix;

TEST(EdgeVariants, EveryDetectorMatchesPlain) {
    struct Case {
        EdgeDetector detector;
        const char* kernel;  // custom only
    };
    const Case cases[] = {
        {EdgeDetector::Sobel, nullptr},
        {EdgeDetector::Roberts, nullptr},
        {EdgeDetector::Laplace, nullptr},
        {EdgeDetector::Custom, "1 2 1 0 0 0 -1 -2 -1"},         // n = 16
        {EdgeDetector::Custom, "1 2 1 0 0 0 -1 -2 -1 3"},       // n = 3: a multiply-shift
        {EdgeDetector::Custom, "-1 -1 -1 -1 8 -1 -1 -1 -1 1"},  // magnitudes up to 4080
        {EdgeDetector::Custom, "5 -3 7 0 11 -13 2 1 -4 -7"},    // negative n
        {EdgeDetector::Custom, "64 0 0 0 64 0 0 -0 -0 127"},    // the last sum that fits 16 bits
        {EdgeDetector::Custom, "0 0 0 0 1 0 0 0 0 -32768"},
        {EdgeDetector::Custom, "3 3 3 3 3 3 3 3 3 27"},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        Coefficients3x3 block;
        if (c.kernel) {
            ASSERT_TRUE(readCoefficients3x3(c.kernel, &edgeDefaultNormalisation, block));
        }
        KernelList list;
        addEdgeKernels(list, c.detector, block);
        const auto plain = kernelAs<EdgeKernel>(list.entries()[0].function);
        const std::string name = c.kernel ? c.kernel : std::to_string(static_cast<int>(c.detector));
        for (const KernelEntry* e : runnableVariants(list)) {
            const auto variant = kernelAs<EdgeKernel>(e->function);
            for (int round = 0; round < 200; ++round) {
                const KernelArea a = randomArea(rng, *e);
                const std::vector<uint8_t> src = round % 2 ? randomBytes(rng, a.bytes()) : fewValues(rng, a.bytes());
                const int32_t t1 = round % 9 == 0 ? 255 : static_cast<int32_t>(rng() % 256);
                const int32_t t2 = static_cast<int32_t>(rng() % 256);
                std::vector<uint8_t> want = randomBytes(rng, a.bytes()), got = want;
                plain(want.data(), a.pitch, src.data(), a.pitch, &block, t1, t2, a.width, a.height);
                variant(got.data(), a.pitch, src.data(), a.pitch, &block, t1, t2, a.width, a.height);
                ASSERT_EQ(got, want) << name << " " << variantName(*e) << " " << a.width << "x" << a.height
                                     << " pitch " << a.pitch << " thresholds " << t1 << " " << t2;
            }
        }
    }
}

}  // namespace
}  // namespace PellixTest
