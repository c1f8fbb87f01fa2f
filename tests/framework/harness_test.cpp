// The comparison harness itself: one wrong byte at one level must fail it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// Feeds made-up results to expectSameAcrossLevels, whose callback receives CPU flags and returns
// frame bytes, and checks that it accepts equal results and reports both a changed byte and a
// damaged guard.
FrameBytes someBytes() {
    FrameBytes b;
    b.planes = {std::vector<uint8_t>(64, 7), std::vector<uint8_t>(16, 9)};
    return b;
}

TEST(Harness, PassesWhenEveryLevelAgrees) {
    expectSameAcrossLevels([](long) { return someBytes(); }, "agreeing");
}

TEST(Harness, CatchesOneWrongByteAtOneLevel) {
    // EXPECT_NONFATAL_FAILURE passes only if the statement gives exactly one non-fatal failure
    // containing the text, so silence from the harness fails this test.
    EXPECT_NONFATAL_FAILURE(expectSameAcrossLevels(
                                [](long flags) {
                                    FrameBytes b = someBytes();
                                    // Flipping the lowest bit turns 9 into 8 in plane 1 at byte 5,
                                    // the position the expected message names.
                                    if (flags & CPUF_3DNOW) b.planes[1][5] ^= 1;
                                    return b;
                                },
                                "mutated"),
                            "differs from plain in plane buffer 1 at byte 5");
}

TEST(Harness, CatchesAWriteOutsideAPlane) {
    EXPECT_NONFATAL_FAILURE(expectSameAcrossLevels(
                                [](long flags) {
                                    FrameBytes b = someBytes();
                                    // The bytes stay equal at every level, so only the guard flag
                                    // can cause the failure.
                                    b.guardsIntact = (flags & CPUF_MMX) == 0;
                                    return b;
                                },
                                "guards"),
                            "wrote outside a plane");
}

}  // namespace
}  // namespace PellixTest
