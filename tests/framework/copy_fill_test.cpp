// The plane base's fill and copy routines: every variant of each list, on rectangles inside a
// larger plane, writes exactly the rectangle.
#include <gtest/gtest.h>

#include <random>

#include "framework/copy_fill.h"
#include "support/kernel_harness.h"

namespace Pellix {
namespace {

// Checks each fill and copy kernel this processor can run against a plain double loop. Both tests
// start from two identical pseudo-random planes, let the kernel write into one and the loop into
// the other, then compare the planes in full. A byte missed inside the rectangle and a stray byte
// outside it therefore both show up as a difference.
constexpr int kPitch = 80, kRows = 7;

// The same seed gives the same bytes. The copy test uses different seeds for source and
// destination, so a kernel that copies nothing is noticed.
std::vector<uint8_t> pattern(uint32_t seed) {
    std::vector<uint8_t> v(kPitch * kRows);
    std::mt19937 rng(seed);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// All required bits must be present, not just one of them; an entry that requires none always
// runs.
bool runsHere(const KernelTerms& e) {
    return (e.requiredFlags & PellixTest::harnessCpuFlags()) == e.requiredFlags;
}

struct Rect { int x, y, w, h; };
// Every rectangle stays inside the 80 by 7 plane: the last one ends at column 79 and row 7. The
// one of height 0 must leave the plane untouched, and the width of 77 exercises leftovers after
// blocks of eight.
const Rect kRects[] = {{0, 0, 64, 7}, {8, 0, 16, 7}, {3, 2, 72, 5}, {5, 6, 8, 1}, {0, 0, 8, 0}, {2, 1, 77, 6}};

TEST(CopyFill, EveryFillVariantWritesOnlyItsRectangle) {
    const auto list = fillKernelsOf<uint8_t>();
    for (const auto& e : list.entries())
        for (const Rect& r : kRects) {
            if (e.widthAlign && r.w % 8) continue;  // never selected for such widths
            if (!runsHere(e)) continue;
            auto plane = pattern(1);
            auto expected = plane;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) expected[y * kPitch + x] = 16;
            // The value passed is 272, yet 16 is expected: a kernel may use only the low byte.
            e.function(plane.data() + r.y * kPitch + r.x, kPitch, r.w, r.h, 16 + 256);
            EXPECT_EQ(plane, expected) << "level " << e.level << " rect " << r.x << "," << r.y << "," << r.w << ","
                                       << r.h;
        }
}

TEST(CopyFill, EveryCopyVariantCopiesExactlyItsRectangle) {
    const auto src = pattern(2);
    const auto list = copyKernelsOf<uint8_t>();
    for (const auto& e : list.entries())
        for (const Rect& r : kRects) {
            if (e.widthAlign && r.w % 8) continue;
            if (!runsHere(e)) continue;
            auto plane = pattern(3);
            auto expected = plane;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) expected[y * kPitch + x] = src[y * kPitch + x];
            e.function(plane.data() + r.y * kPitch + r.x, kPitch, src.data() + r.y * kPitch + r.x, kPitch, r.w, r.h);
            EXPECT_EQ(plane, expected) << "level " << e.level << " rect " << r.x << "," << r.y << "," << r.w << ","
                                       << r.h;
        }
}

}  // namespace
}  // namespace Pellix
