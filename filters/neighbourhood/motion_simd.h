// px_motion for one register width, written against the vector structs of framework/vec (Sse2,
// Avx2, Avx512) and instantiated once per instruction-set file.
//
// The luma call does the scene test and the thresholded difference in one pass over the two
// planes: the difference is written while the absolute differences are summed, and a plane that
// turns out to be a cut is filled afterwards, so the mask it got in the meantime never shows.
// Once the running sum exceeds the limit the outcome is certain and the pass stops early.
// Everything here has internal linkage (unnamed namespace, templates over the unnamed-namespace
// vector structs), so no code compiled for one instruction set is shared with another file.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Pellix {
namespace {

// Avx512 writes the end of a row with masked stores; the narrower widths finish it sample by
// sample.
template <class Vec, class = void>
struct HasPartialAccess : std::false_type {};
template <class Vec>
struct HasPartialAccess<Vec, decltype(Vec::storePartial(nullptr, Vec::zero(), 0))> : std::true_type {};

inline uint8_t motionThreshold(int32_t d, int32_t low, int32_t high) {
    return static_cast<uint8_t>(d <= low ? 0 : d > high ? 255 : d);
}

template <class Vec>
struct MotionRow {
    using V = typename Vec::V;
    V t1, t2;
    int32_t low, high;

    MotionRow(int32_t lowThreshold, int32_t highThreshold)
        : t1(Vec::set1(static_cast<uint8_t>(lowThreshold))), t2(Vec::set1(static_cast<uint8_t>(highThreshold))),
          low(lowThreshold), high(highThreshold) {}

    // The two-threshold rule on byte magnitudes: 0 up to t1, else 255 above t2, else d. Where
    // comparisons give byte masks, one OR and one AND-NOT apply them; mask registers blend.
    V mask(V d) const {
        if constexpr (sizeof(typename Vec::M) == sizeof(V)) {
            return Vec::andnot(Vec::or_(d, Vec::gt_u8(d, t2)), Vec::le_u8(d, t1));
        } else {
            const V capped = Vec::select(Vec::gt_u8(d, t2), Vec::ones(), d);
            return Vec::select(Vec::le_u8(d, t1), Vec::zero(), capped);
        }
    }

    // Replaces one row of `cur` by its mask; with kSum, returns the row's sum of absolute
    // differences (in 64-bit lanes, so no row is long enough to wrap it).
    template <bool kSum>
    uint64_t run(uint8_t* cur, const uint8_t* prev, int32_t width) const {
        V acc = Vec::zero();
        int32_t x = 0;
        for (; x + Vec::kBytes <= width; x += Vec::kBytes) {
            const V d = Vec::absdiff_u8(Vec::load(cur + x), Vec::load(prev + x));
            if (kSum) acc = Vec::add_64(acc, Vec::sad_u8(d, Vec::zero()));
            Vec::store(cur + x, mask(d));
        }
        uint64_t sum = 0;
        if constexpr (HasPartialAccess<Vec>::value) {
            if (x < width) {
                const int32_t n = width - x;
                const V d = Vec::absdiff_u8(Vec::loadPartial(cur + x, n), Vec::loadPartial(prev + x, n));
                if (kSum) acc = Vec::add_64(acc, Vec::sad_u8(d, Vec::zero()));  // lanes past n are 0
                Vec::storePartial(cur + x, mask(d), n);
            }
        } else {
            for (; x < width; ++x) {
                const int32_t d = cur[x] > prev[x] ? cur[x] - prev[x] : prev[x] - cur[x];
                if (kSum) sum += static_cast<uint32_t>(d);
                cur[x] = motionThreshold(d, low, high);
            }
        }
        if (kSum) sum += Vec::sumLanes64(acc);
        return sum;
    }
};

template <class Vec>
void motionFill(uint8_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t value) {
    const typename Vec::V v = Vec::set1(static_cast<uint8_t>(value));
    for (int32_t y = 0; y < height; ++y, dst += pitch) {
        int32_t x = 0;
        for (; x + Vec::kBytes <= width; x += Vec::kBytes) Vec::store(dst + x, v);
        if constexpr (HasPartialAccess<Vec>::value) {
            if (x < width) Vec::storePartial(dst + x, v, width - x);
        } else {
            for (; x < width; ++x) dst[x] = static_cast<uint8_t>(value);
        }
    }
}

// The kernel of every SIMD level from SSE2 up (MotionKernel's contract).
template <class Vec>
bool motionKernel(uint8_t* dst, int32_t dstPitch, const uint8_t* prev, int32_t prevPitch, int32_t low, int32_t high,
                  int32_t thT, int32_t decision, int32_t fill, int32_t width, int32_t height) {
    const MotionRow<Vec> row(low, high);
    if (decision >= 2) {
        if (decision == 3) {
            motionFill<Vec>(dst, dstPitch, width, height, fill);
            return true;
        }
        for (int32_t y = 0; y < height; ++y)
            row.template run<false>(dst + static_cast<intptr_t>(y) * dstPitch,
                                    prev + static_cast<intptr_t>(y) * prevPitch, width);
        return false;
    }
    const uint64_t limit = static_cast<uint64_t>(thT) * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint64_t total = 0;
    for (int32_t y = 0; y < height; ++y) {
        total += row.template run<true>(dst + static_cast<intptr_t>(y) * dstPitch,
                                        prev + static_cast<intptr_t>(y) * prevPitch, width);
        if (total > limit) {
            motionFill<Vec>(dst, dstPitch, width, height, fill);
            return true;
        }
    }
    return false;
}

}  // namespace
}  // namespace Pellix
