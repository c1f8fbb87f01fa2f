// px_motion for one register width, written against the vector structs of framework/vec (Sse2,
// Avx2, Avx512) and instantiated once per instruction-set file, on bytes and on 16-bit samples.
//
// The luma call does the scene test and the thresholded difference in one pass over the two
// planes: the difference is written while the absolute differences are summed, and a plane that
// turns out to be a cut is filled afterwards, so the mask it got in the meantime never shows.
// Once the running sum exceeds the limit the outcome is certain and the pass stops early.
// Everything here has internal linkage (unnamed namespace, templates over the unnamed-namespace
// vector structs), so no code compiled for one instruction set is shared with another file.
#pragma once

#include <cstdint>

#include "filters/neighbourhood/two_thresholds.h"
#include "framework/copy_fill_simd.h"

namespace Pellix {
namespace {

template <class Vec, class T>
struct MotionRow;

template <class Vec>
struct MotionRow<Vec, uint8_t> {
    using V = typename Vec::V;
    V t1, t2;
    int32_t low, high;

    MotionRow(int32_t lowThreshold, int32_t highThreshold, int32_t)
        : t1(Vec::set1(static_cast<uint8_t>(lowThreshold))), t2(Vec::set1(static_cast<uint8_t>(highThreshold))),
          low(lowThreshold), high(highThreshold) {}

    V mask(V d) const { return twoThresholds<Vec>(d, t1, t2); }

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
        // Avx512 ends the row with masked accesses; the narrower widths sample by sample.
        uint64_t sum = 0;
        if constexpr (Vec::kMasked) {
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
                cur[x] = twoThresholds(d, low, high);
            }
        }
        if (kSum) sum += Vec::sumLanes64(acc);
        return sum;
    }
};

// 16-bit samples: the differences d of each vector, moved by 2^15 (x ^ 0x8000 maps 0..65535 in
// order onto -32768..32767), are summed in pairs into 32-bit lanes by a multiply-add with 1: each
// pair adds d0 + d1 - 2^16. After a run of at most kRun vectors each lane gets back 2^16 per
// vector, which leaves it the true sum of its pairs (below 2^31), and is moved into 64-bit lanes
// before it could wrap.
template <class Vec>
struct MotionRow<Vec, uint16_t> {
    using V = typename Vec::V;
    static constexpr int32_t kLanes = Vec::kBytes / 2;
    static constexpr int32_t kRun = 1 << 14;
    V t1, t2, top;
    int32_t low, high, max;

    MotionRow(int32_t lowThreshold, int32_t highThreshold, int32_t bits)
        : t1(Vec::set1_16(static_cast<int16_t>(lowThreshold))), t2(Vec::set1_16(static_cast<int16_t>(highThreshold))),
          top(Vec::set1_16(static_cast<int16_t>(sampleMax(bits)))), low(lowThreshold), high(highThreshold),
          max(sampleMax(bits)) {}

    V mask(V d) const { return twoThresholds16<Vec>(d, t1, t2, top); }
    // The sums of the pairs of d, each less 2^16.
    static V pairs(V d) {
        return Vec::madd_i16(Vec::xor_(d, Vec::set1_16(static_cast<int16_t>(0x8000))), Vec::set1_16(1));
    }

    static V to64(V acc64, V acc32, int32_t vectors) {
        const V sums = Vec::add_32(acc32, Vec::set1_32(vectors << 16));
        const V low32 = Vec::template srli_64<32>(Vec::ones());
        return Vec::add_64(Vec::add_64(acc64, Vec::and_(sums, low32)), Vec::template srli_64<32>(sums));
    }

    template <bool kSum>
    uint64_t run(uint16_t* cur, const uint16_t* prev, int32_t width) const {
        V acc64 = Vec::zero();
        int32_t x = 0;
        const int32_t full = width / kLanes * kLanes;  // the samples of whole vectors
        while (x < full) {
            const int32_t start = x, end = full - x > kRun * kLanes ? x + kRun * kLanes : full;
            V acc = Vec::zero();
            for (; x < end; x += kLanes) {
                const V d = Vec::absdiff_u16(Vec::load(cur + x), Vec::load(prev + x));
                if (kSum) acc = Vec::add_32(acc, pairs(d));
                Vec::store(cur + x, mask(d));
            }
            if (kSum) acc64 = to64(acc64, acc, (end - start) / kLanes);
        }
        uint64_t sum = 0;
        if constexpr (Vec::kMasked) {
            if (x < width) {
                const int32_t bytes = 2 * (width - x);
                uint8_t* c = reinterpret_cast<uint8_t*>(cur + x);
                const V d = Vec::absdiff_u16(Vec::loadPartial(c, bytes),
                                             Vec::loadPartial(reinterpret_cast<const uint8_t*>(prev + x), bytes));
                // The lanes past the row hold d = 0, which the run's 2^16 gives back as well.
                if (kSum) acc64 = to64(acc64, pairs(d), 1);
                Vec::storePartial(c, mask(d), bytes);
            }
        } else {
            for (; x < width; ++x) {
                const int32_t d = cur[x] > prev[x] ? cur[x] - prev[x] : prev[x] - cur[x];
                if (kSum) sum += static_cast<uint32_t>(d);
                cur[x] = static_cast<uint16_t>(twoThresholds(d, low, high, max));
            }
        }
        if (kSum) sum += Vec::sumLanes64(acc64);
        return sum;
    }
};

// The kernel of every SIMD level from SSE2 up (MotionKernel's contract).
template <class Vec, class T>
bool motionKernel(T* dst, int32_t dstPitch, const T* prev, int32_t prevPitch, int32_t low, int32_t high, int32_t thT,
                  int32_t decision, int32_t fill, int32_t width, int32_t height, int32_t bits) {
    const MotionRow<Vec, T> row(low, high, bits);
    if (decision >= 2) {
        if (decision == 3) {
            fillSimd<Vec>(dst, dstPitch, width, height, fill);
            return true;
        }
        for (int32_t y = 0; y < height; ++y)
            row.template run<false>(advance(dst, static_cast<intptr_t>(y) * dstPitch),
                                    advance(prev, static_cast<intptr_t>(y) * prevPitch), width);
        return false;
    }
    const uint64_t limit = static_cast<uint64_t>(thT) * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint64_t total = 0;
    for (int32_t y = 0; y < height; ++y) {
        total += row.template run<true>(advance(dst, static_cast<intptr_t>(y) * dstPitch),
                                        advance(prev, static_cast<intptr_t>(y) * prevPitch), width);
        if (total > limit) {
            fillSimd<Vec>(dst, dstPitch, width, height, fill);
            return true;
        }
    }
    return false;
}

template <class Vec>
constexpr MotionVariantSet motionSet(CpuFlag flag) {
    return vectorSet<MotionKernels>(flag, {&motionKernel<Vec, uint8_t>}, {&motionKernel<Vec, uint16_t>});
}

}  // namespace
}  // namespace Pellix
