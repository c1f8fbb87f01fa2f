// The kernel families of px_motion and px_hysteresis.
#include <vector>

#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/motion.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

uint8_t& at(const HarnessPlane& p, int32_t x, int32_t y) { return p.ptr[static_cast<intptr_t>(y) * p.pitch + x]; }

// Motion: the current frame (the destination, overwritten in place) is usually the previous one
// plus a little noise, so that the scene test goes both ways; the decision is the luma call's
// (0) or a chroma call's (2, 3).
void similarFrames(const KernelCase& c, std::mt19937& rng) {
    if (rng() % 3 == 0) return;
    const int spread = 1 + static_cast<int>(rng() % 40);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            at(c.dst, x, y) = static_cast<uint8_t>(at(c.src[0], x, y) + static_cast<int>(rng() % spread) - spread / 2);
}

uint64_t callMotion(AnyKernel k, const KernelCase& c) {
    const int32_t decision = c.seed % 4 == 0 ? static_cast<int32_t>(2 + (c.seed >> 2) % 2) : 0;
    const int32_t thT = c.seed % 5 == 0 ? byteSetting(c.seed, 2) : static_cast<int32_t>((c.seed >> 4) % 24);
    return kernelAs<MotionKernel>(k)(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, byteSetting(c.seed, 0),
                                     byteSetting(c.seed, 1), thT, decision, byteSetting(c.seed, 3), c.width,
                                     c.height);
}

// Hysteresis: a seed mask of scattered or dense samples, and a growth mask of blobs (rows often
// repeat the row above, so that regions span rows and wind) of any density; non-zero samples are
// mostly 255, sometimes 1. One case in five is a winding line instead: vertical strokes two
// samples apart, joined at the top and the bottom in turn and seeded at the far end, which turns
// the growth around more often than the vector kernels' whole-row passes go.
void masks(const KernelCase& c, std::mt19937& rng) {
    if (rng() % 5 == 0) {
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const bool joint = x % 2 && y == (x % 4 == 1 ? 0 : c.height - 1);
                at(c.src[1], x, y) = x % 2 == 0 || joint ? 255 : 0;
                at(c.src[0], x, y) = 0;
            }
        at(c.src[0], c.width - 1, c.height - 1) = 255;
        return;
    }
    const int seedPercent = rng() % 3 == 0 ? 60 : 3, growthPercent = 20 + static_cast<int>(rng() % 75);
    const bool blobs = rng() % 2;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            auto sample = [&](int percent) { return static_cast<int>(rng() % 100) < percent ? (rng() % 8 ? 255 : 1) : 0; };
            at(c.src[0], x, y) = static_cast<uint8_t>(sample(seedPercent));
            at(c.src[1], x, y) = blobs && y > 0 && rng() % 4 ? at(c.src[1], x, y - 1)
                                                             : static_cast<uint8_t>(sample(growthPercent));
        }
}

uint64_t callHysteresis(AnyKernel k, const KernelCase& c) {
    // The visited map is the area's size exactly and holds anything on entry.
    std::vector<uint8_t> visited(static_cast<size_t>(c.width) * c.height, static_cast<uint8_t>(c.seed));
    kernelAs<HysteresisKernel>(k)(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.src[1].ptr, c.src[1].pitch,
                                  visited.data(), c.width, c.height);
    return 0;
}

const bool registered = [] {
    KernelFamily motion;
    motion.name = "motion";
    motion.sources = 1;
    motion.build = [](KernelList& l, uint32_t) { addMotionKernels(l); };
    motion.call = callMotion;
    motion.prepare = similarFrames;
    registerKernelFamily(motion);

    KernelFamily hysteresis;
    hysteresis.name = "hysteresis";
    hysteresis.sources = 2;
    hysteresis.build = [](KernelList& l, uint32_t) { addHysteresisKernels(l); };
    hysteresis.call = callHysteresis;
    hysteresis.prepare = masks;
    registerKernelFamily(hysteresis);
    return true;
}();

}  // namespace
}  // namespace PellixTest
