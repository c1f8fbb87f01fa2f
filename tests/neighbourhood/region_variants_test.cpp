// The motion, hysteresis and convolution kernel lists called directly: every entry that this
// processor can run against entry 0 (the plain kernel), on random rectangles of widths from 1 to
// three 64-byte vectors plus one, small heights, pitches with and without padding, in planes
// sized exactly to their last sample (so that the sanitizer build catches a read or write past
// the plane). The padding between rows must come back untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/motion.h"
#include "framework/cpu_levels.h"
#include "host/cpu_features.h"

namespace PellixTest {
namespace {

using namespace Pellix;

CpuFlags machineFlags() {
    const long host = PellixHost::detectCpuFlags();
    CpuFlags flags = 0;
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].hostBit && (host & kCpuLevels[i].hostBit)) flags |= kCpuLevels[i].flag;
    return flags;
}

std::string entryName(const KernelEntry& e) {
    for (size_t i = 0; i < kCpuLevelCount; ++i)
        if (kCpuLevels[i].level == e.level) return kCpuLevels[i].name;
    return "level " + std::to_string(e.level);
}

// The entries this machine can run, past entry 0, with their names.
std::vector<const KernelEntry*> runnableVariants(const KernelList& list) {
    std::vector<const KernelEntry*> out;
    const CpuFlags machine = machineFlags();
    for (size_t i = 1; i < list.entries().size(); ++i) {
        const KernelEntry& e = list.entries()[i];
        if ((e.requiredFlags & machine) == e.requiredFlags) out.push_back(&e);
    }
    return out;
}

// A width x height rectangle in a plane of `pitch`, sized exactly to its last sample.
struct Area {
    int32_t width, height, pitch;
    size_t bytes() const { return static_cast<size_t>(pitch) * (height - 1) + width; }
};

Area randomArea(std::mt19937& rng, int32_t maxWidth = 3 * 64 + 1) {
    Area a;
    a.width = 1 + static_cast<int32_t>(rng() % maxWidth);
    a.height = 1 + static_cast<int32_t>(rng() % (rng() % 4 ? 9 : 40));
    a.pitch = a.width + static_cast<int32_t>(rng() % 3 == 0 ? 0 : rng() % 70);
    return a;
}

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n, int spread = 256, int base = 0) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(base + static_cast<int>(rng() % spread));
    return v;
}

TEST(RegionVariants, MotionMatchesPlain) {
    KernelList list;
    addMotionKernels(list);
    const auto plain = kernelAs<MotionKernel>(list.entries()[0].function);
    std::mt19937 rng(12);
    for (const KernelEntry* e : runnableVariants(list)) {
        const auto variant = kernelAs<MotionKernel>(e->function);
        for (int round = 0; round < 400; ++round) {
            Area a = randomArea(rng);
            if (e->widthAlign) {  // the MMX-era entries take only their multiples
                a.width = (a.width + e->widthAlign) & ~e->widthAlign;
                a.pitch = std::max(a.pitch, a.width);
            }
            // Frames that differ little (mostly below the scene threshold) or a lot.
            const std::vector<uint8_t> prev = randomBytes(rng, a.bytes());
            std::vector<uint8_t> cur = prev;
            const int spread = round % 3 == 0 ? 256 : 1 + static_cast<int>(rng() % 40);
            for (uint8_t& s : cur) s = static_cast<uint8_t>(s + rng() % spread);
            const int32_t low = static_cast<int32_t>(rng() % 256), high = static_cast<int32_t>(rng() % 256);
            const int32_t thT = round % 5 == 0 ? 255 : static_cast<int32_t>(rng() % 24);
            const int32_t decision = round % 4 == 0 ? static_cast<int32_t>(2 + rng() % 2) : 0;
            const int32_t fill = static_cast<int32_t>(rng() % 256);
            std::vector<uint8_t> want = cur, got = cur;
            const bool wantCut = plain(want.data(), a.pitch, prev.data(), a.pitch, low, high, thT, decision, fill,
                                       a.width, a.height);
            const bool gotCut = variant(got.data(), a.pitch, prev.data(), a.pitch, low, high, thT, decision, fill,
                                        a.width, a.height);
            ASSERT_EQ(gotCut, wantCut) << entryName(*e) << " " << a.width << "x" << a.height;
            ASSERT_EQ(got, want) << entryName(*e) << " " << a.width << "x" << a.height << " pitch " << a.pitch
                                 << " thresholds " << low << "," << high << " thT " << thT << " decision "
                                 << decision;
        }
    }
}

// A mask of 0 and (mostly 255, sometimes 1) samples, non-zero with `percent` probability, in
// blobs when `blobby`: rows repeat the row above in part, so regions span rows and wind.
std::vector<uint8_t> randomMask(std::mt19937& rng, const Area& a, int percent, bool blobby) {
    std::vector<uint8_t> m(a.bytes(), 0);
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            uint8_t& s = m[static_cast<size_t>(y) * a.pitch + x];
            if (blobby && y > 0 && rng() % 4) s = m[static_cast<size_t>(y - 1) * a.pitch + x];
            else s = static_cast<int>(rng() % 100) < percent ? (rng() % 8 ? 255 : 1) : 0;
        }
    // Bytes between the rows hold anything: no kernel may take them for samples.
    for (size_t i = 0; i < m.size(); ++i)
        if (static_cast<int32_t>(i % a.pitch) >= a.width) m[i] = static_cast<uint8_t>(rng());
    return m;
}

TEST(RegionVariants, HysteresisMatchesPlain) {
    KernelList list;
    addHysteresisKernels(list);
    const auto plain = kernelAs<HysteresisKernel>(list.entries()[0].function);
    std::mt19937 rng(34);
    for (const KernelEntry* e : runnableVariants(list)) {
        const auto variant = kernelAs<HysteresisKernel>(e->function);
        for (int round = 0; round < 300; ++round) {
            Area a = randomArea(rng, round % 10 == 0 ? 700 : 3 * 64 + 1);
            const bool blobby = round % 2;
            const std::vector<uint8_t> seed = randomMask(rng, a, round % 3 == 0 ? 60 : 3, false);
            const std::vector<uint8_t> growth = randomMask(rng, a, 20 + static_cast<int>(rng() % 75), blobby);
            const std::vector<uint8_t> before = randomBytes(rng, a.bytes());
            // The visited map has the area's size exactly and holds anything on entry.
            std::vector<uint8_t> visitedA = randomBytes(rng, static_cast<size_t>(a.width) * a.height), visitedB = visitedA;
            std::vector<uint8_t> want = before, got = before;
            plain(want.data(), a.pitch, seed.data(), a.pitch, growth.data(), a.pitch, visitedA.data(), a.width,
                  a.height);
            variant(got.data(), a.pitch, seed.data(), a.pitch, growth.data(), a.pitch, visitedB.data(), a.width,
                    a.height);
            ASSERT_EQ(got, want) << entryName(*e) << " " << a.width << "x" << a.height << " pitch " << a.pitch;
        }
    }
}

TEST(RegionVariants, HysteresisFollowsAWindingLine) {
    // Vertical strokes two samples apart, joined at the top and the bottom in turn, seeded at the
    // far end: every stroke turns the growth around, more often than whole-row passes go.
    KernelList list;
    addHysteresisKernels(list);
    const Area a{403, 7, 410};
    std::vector<uint8_t> growth(a.bytes(), 0), seed(a.bytes(), 0);
    for (int32_t x = 0; x < a.width; x += 2)
        for (int32_t y = 0; y < a.height; ++y) growth[static_cast<size_t>(y) * a.pitch + x] = 255;
    for (int32_t x = 0; x + 2 < a.width; x += 2)
        growth[static_cast<size_t>(x % 4 ? 0 : a.height - 1) * a.pitch + x + 1] = 255;
    seed[static_cast<size_t>(a.height - 1) * a.pitch + a.width - 1] = 255;
    std::vector<uint8_t> want(a.bytes(), 7), visited(static_cast<size_t>(a.width) * a.height);
    kernelAs<HysteresisKernel>(list.entries()[0].function)(want.data(), a.pitch, seed.data(), a.pitch, growth.data(),
                                                          a.pitch, visited.data(), a.width, a.height);
    for (int32_t y = 0; y < a.height; ++y)
        ASSERT_EQ(want[static_cast<size_t>(y) * a.pitch], 255) << "the plain kernel reaches the first stroke";
    for (const KernelEntry* e : runnableVariants(list)) {
        std::vector<uint8_t> got(a.bytes(), 7);
        kernelAs<HysteresisKernel>(e->function)(got.data(), a.pitch, seed.data(), a.pitch, growth.data(), a.pitch,
                                               visited.data(), a.width, a.height);
        EXPECT_EQ(got, want) << entryName(*e);
    }
}

}  // namespace
}  // namespace PellixTest
