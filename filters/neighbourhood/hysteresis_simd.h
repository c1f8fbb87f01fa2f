// px_hysteresis for one register width, written against the vector structs of framework/vec and
// instantiated once per instruction-set file.
//
// The two masks become bit rows (a vector compare and a sample-to-bit gather per vector, on bytes or
// on 16-bit samples). The
// regions then grow a whole row at a time: a stale row is brought up to date with the rows above
// and below by taking every growth span that holds a seed bit or touches a reached bit of the
// row or, diagonally included, of the rows next to it. A row that reaches new bits makes its two
// neighbours stale. Sweeps go down and up in turn over the stale rows, so a region is complete
// after about as many sweeps as its paths change vertical direction: two or three for blobs and
// dense masks, more for a winding line, whose rest after kSweeps is grown span by span
// (hysteresis_bits.h). Last, the reached bits are spread back into samples of 0 and max, every
// output sample written once.
//
// Within a row, spans are filled upwards by a carry: adding the touched bits t to the growth bits
// g clears each span from its lowest touched bit up and carries out of its top, so
// ((g + t) ^ g) & g, with t itself, is the part of every touched span from its lowest touched bit
// up, across words. Downwards, where no carry runs, doubling shifts fill each word, and a span
// filled down to bit 0 of a word goes on through the top run of growth bits of the word below.
//
// Everything here has internal linkage, so no code compiled for one instruction set is shared
// with another file.
#pragma once

#include <cstdint>

#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/hysteresis_bits.h"
#include "framework/scratch.h"

namespace Pellix {
namespace {

template <class Vec>
class HysteresisBits {
public:
    using V = typename Vec::V;
    static constexpr int kSweeps = 64;
    static constexpr size_t kVectorWords = Vec::kBytes / 8;

    // Rows of `words` data words after one zero word, padded with zero words to a whole number
    // of vectors and one vector more: the vector loops run over the data rounded up to whole
    // vectors, and also load the words just before and after those.
    static size_t strideFor(int32_t width) {
        const size_t words = (static_cast<size_t>(width) + 63) / 64;
        return (words + kVectorWords - 1) / kVectorWords * kVectorWords + kVectorWords;
    }
    // The zero word before the first row; growth, seeds and reached; one zero row for the missing
    // rows above and below; the touched and upwards-filled bits of the row being updated; and a
    // stale and a requeue flag per row. Everything lives in the caller's memory: no standard
    // container is instantiated in a file compiled for one instruction set.
    static size_t scratchWords(int32_t width, int32_t height) {
        const size_t stride = strideFor(width), rows = static_cast<size_t>(height);
        return 1 + 3 * stride * rows + 3 * stride + (2 * rows + 7) / 8;
    }

    HysteresisBits(uint64_t* scratch, int32_t width, int32_t height)
        : width_(width), height_(height), words_((static_cast<size_t>(width) + 63) / 64), stride_(strideFor(width)),
          planeWords_(stride_ * static_cast<size_t>(height)), growth_(scratch + 1), seeds_(growth_ + planeWords_),
          reached_(seeds_ + planeWords_), none_(reached_ + planeWords_), touched_(reached_ + planeWords_ + stride_),
          up_(touched_ + stride_), stale_(reinterpret_cast<uint8_t*>(up_ + stride_)), requeue_(stale_ + height) {
        // Everything from the reached plane on starts empty; readMasks writes the other two.
        for (uint64_t* p = reached_ - 1; p < scratch + scratchWords(width, height); ++p) *p = 0;
    }

    // T is uint8_t or uint16_t: a vector holds kBytes samples or kBytes / 2.
    template <class T>
    void readMasks(const T* seed, int32_t seedPitch, const T* growth, int32_t growthPitch) {
        constexpr int32_t kSamples = Vec::kBytes / static_cast<int32_t>(sizeof(T));
        for (int32_t y = 0; y < height_; ++y) {
            const T* g = advance(growth, static_cast<intptr_t>(y) * growthPitch);
            const T* s = advance(seed, static_cast<intptr_t>(y) * seedPitch);
            uint64_t* gw = row(growth_, y);
            uint64_t* sw = row(seeds_, y);
            uint64_t any = 0;
            for (int32_t x0 = 0; x0 < width_; x0 += 64) {
                uint64_t gBits = 0, sBits = 0;
                int32_t k = 0;
                for (; k < 64 && x0 + k + kSamples <= width_; k += kSamples)
                    gather<T>(load(g + x0 + k), load(s + x0 + k), k, gBits, sBits);
                if constexpr (Vec::kMasked) {
                    if (k < 64 && x0 + k < width_) {
                        const int32_t n = (width_ - x0 - k) * static_cast<int32_t>(sizeof(T));
                        gather<T>(Vec::loadPartial(bytes(g + x0 + k), n), Vec::loadPartial(bytes(s + x0 + k), n), k,
                                  gBits, sBits);
                    }
                } else {
                    for (; k < 64 && x0 + k < width_; ++k) {
                        const uint64_t gb = g[x0 + k] != 0, sb = gb & (s[x0 + k] != 0);
                        gBits |= gb << k;
                        sBits |= sb << k;
                    }
                }
                gw[x0 / 64] = gBits;
                sw[x0 / 64] = sBits;
                any |= sBits;
            }
            uint64_t* const rows[] = {gw, sw};
            for (uint64_t* p : rows) {
                p[-1] = 0;
                for (size_t w = words_; w + 1 < stride_; ++w) p[w] = 0;
            }
            if (any) markStale(y);
        }
    }

    void grow() {
        for (int sweep = 0; sweep < kSweeps && staleRows_ > 0; ++sweep) {
            const bool downwards = sweep % 2 == 0;
            for (int32_t i = 0; i < height_; ++i) {
                const int32_t y = downwards ? i : height_ - 1 - i;
                if (!stale_[y]) continue;
                stale_[y] = 0;
                --staleRows_;
                if (update(y)) {
                    markStale(y - 1);
                    markStale(y + 1);
                }
            }
        }
        // A stale row's neighbours reached new bits after it was last brought up to date: their
        // spans are looked at again.
        if (staleRows_ == 0) return;
        for (int32_t y = 0; y < height_; ++y)
            if (stale_[y]) {
                if (y > 0) requeue_[y - 1] = 1;
                if (y + 1 < height_) requeue_[y + 1] = 1;
            }
        growSpans(growth_, reached_, stride_, width_, height_, requeue_);
    }

    // Reached samples become max (255 for bytes), the others 0.
    template <class T>
    void writeMask(T* dst, int32_t dstPitch, int32_t max) const {
        constexpr int32_t kSamples = Vec::kBytes / static_cast<int32_t>(sizeof(T));
        constexpr uint64_t kBits = kSamples == 64 ? ~uint64_t(0) : (uint64_t(1) << kSamples) - 1;
        const V top = sizeof(T) == 1 ? Vec::ones() : Vec::set1_16(static_cast<int16_t>(max));
        auto spread = [&](uint64_t bits) __attribute__((always_inline)) {
            if constexpr (sizeof(T) == 1) return Vec::fromBits(bits);
            else return Vec::and_(Vec::fromBits16(bits), top);
        };
        for (int32_t y = 0; y < height_; ++y) {
            const uint64_t* r = row(reached_, y);
            T* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
            int32_t x = 0;
            for (; x + kSamples <= width_; x += kSamples)
                Vec::store(bytes(out + x), spread((r[x / 64] >> (x % 64)) & kBits));
            if constexpr (Vec::kMasked) {
                if (x < width_)
                    Vec::storePartial(bytes(out + x), spread(r[x / 64] >> (x % 64)),
                                      (width_ - x) * static_cast<int32_t>(sizeof(T)));
            } else {
                for (; x < width_; ++x) out[x] = (r[x / 64] >> (x % 64)) & 1 ? static_cast<T>(max) : T(0);
            }
        }
    }

private:
    uint64_t* row(uint64_t* plane, int32_t y) const { return plane + static_cast<size_t>(y) * stride_; }
    const uint64_t* row(const uint64_t* plane, int32_t y) const { return plane + static_cast<size_t>(y) * stride_; }

    // Bits of the non-zero samples of one vector of growth samples at bit k, and of those non-zero
    // in both masks.
    template <class T>
    static void gather(V growth, V seed, int32_t k, uint64_t& growthBits, uint64_t& seedBits) {
        constexpr int32_t kSamples = Vec::kBytes / static_cast<int32_t>(sizeof(T));
        constexpr uint64_t kBits = kSamples == 64 ? ~uint64_t(0) : (uint64_t(1) << kSamples) - 1;
        uint64_t noGrowth, noSeed;
        if constexpr (sizeof(T) == 1) {
            noGrowth = Vec::toBits(Vec::eq_8(growth, Vec::zero()));
            noSeed = Vec::toBits(Vec::eq_8(seed, Vec::zero()));
        } else {
            noGrowth = Vec::toBits16(Vec::eq_16(growth, Vec::zero()));
            noSeed = Vec::toBits16(Vec::eq_16(seed, Vec::zero()));
        }
        growthBits |= (~noGrowth & kBits) << k;
        seedBits |= (~(noGrowth | noSeed) & kBits) << k;
    }

    template <class T>
    static const uint8_t* bytes(const T* p) { return reinterpret_cast<const uint8_t*>(p); }
    template <class T>
    static uint8_t* bytes(T* p) { return reinterpret_cast<uint8_t*>(p); }
    template <class T>
    static V load(const T* p) { return Vec::load(bytes(p)); }
    static void store(uint64_t* p, V v) { Vec::store(reinterpret_cast<uint8_t*>(p), v); }

    void markStale(int32_t y) {
        if (y < 0 || y >= height_ || stale_[y]) return;
        stale_[y] = 1;
        ++staleRows_;
    }

    // The top run of growth bits of a word: its set bits from bit 63 down.
    static uint64_t topRun(uint64_t g) {
        const uint64_t gaps = ~g;
        return gaps ? (~uint64_t(0) << (63 - __builtin_clzll(gaps))) << 1 : ~uint64_t(0);
    }

    // Fills downwards within each word: each step doubles the distance filled.
    static V fillDown(V g, V f) {
        V p = g;
        f = Vec::or_(f, Vec::and_(p, Vec::template srli_64<1>(f)));
        p = Vec::and_(p, Vec::template srli_64<1>(p));
        f = Vec::or_(f, Vec::and_(p, Vec::template srli_64<2>(f)));
        p = Vec::and_(p, Vec::template srli_64<2>(p));
        f = Vec::or_(f, Vec::and_(p, Vec::template srli_64<4>(f)));
        p = Vec::and_(p, Vec::template srli_64<4>(p));
        f = Vec::or_(f, Vec::and_(p, Vec::template srli_64<8>(f)));
        p = Vec::and_(p, Vec::template srli_64<8>(p));
        f = Vec::or_(f, Vec::and_(p, Vec::template srli_64<16>(f)));
        p = Vec::and_(p, Vec::template srli_64<16>(p));
        return Vec::or_(f, Vec::and_(p, Vec::template srli_64<32>(f)));
    }

    // Brings row y up to date; returns whether it reached new bits.
    bool update(int32_t y) {
        const uint64_t* g = row(growth_, y);
        const uint64_t* s = row(seeds_, y);
        uint64_t* r = row(reached_, y);
        const uint64_t* above = y > 0 ? row(reached_, y - 1) : none_;
        const uint64_t* below = y + 1 < height_ ? row(reached_, y + 1) : none_;
        // The touched bits not reached yet: reached bits are whole spans, so these lie in spans
        // not reached at all.
        V any = Vec::zero();
        for (size_t w = 0; w < words_; w += kVectorWords) {
            const V v = Vec::or_(load(above + w), load(below + w));
            const V before = Vec::or_(load(above + w - 1), load(below + w - 1));
            const V after = Vec::or_(load(above + w + 1), load(below + w + 1));
            const V near = Vec::or_(Vec::or_(Vec::or_(v, Vec::template slli_64<1>(v)), Vec::template srli_64<1>(v)),
                                    Vec::or_(Vec::template srli_64<63>(before), Vec::template slli_64<63>(after)));
            const V t = Vec::andnot(Vec::and_(load(g + w), Vec::or_(near, load(s + w))), load(r + w));
            store(touched_ + w, t);
            any = Vec::or_(any, t);
        }
        if (!Vec::anyNonZero(any)) return false;
        // Upwards by the carry chain.
        const uint64_t* t = touched_;
        bool carry = false;
        for (size_t w = 0; w < words_; ++w) {
            unsigned long long sum;
            const bool c1 = __builtin_uaddll_overflow(g[w], t[w], &sum);
            const bool c2 = __builtin_uaddll_overflow(sum, static_cast<unsigned long long>(carry), &sum);
            carry = c1 | c2;
            up_[w] = ((sum ^ g[w]) & g[w]) | t[w];
        }
        // Downwards within the words, and whether a span goes on into the word below anywhere.
        V crossing = Vec::zero();
        for (size_t w = 0; w < words_; w += kVectorWords) {
            const V down = fillDown(load(g + w), load(t + w));
            store(up_ + w, Vec::or_(load(up_ + w), down));
            crossing = Vec::or_(crossing, Vec::and_(Vec::template slli_64<63>(down), load(g + w - 1)));
        }
        if (Vec::anyNonZero(Vec::template srli_64<63>(crossing))) {
            uint64_t in = 0;
            for (size_t w = words_; w-- > 0;) {
                const uint64_t spans = up_[w] | (in & topRun(g[w]));
                up_[w] = spans;
                in = ~uint64_t(0) * (spans & 1);
            }
        }
        V fresh = Vec::zero();
        for (size_t w = 0; w < words_; w += kVectorWords) {
            const V old = load(r + w);
            const V spans = load(up_ + w);
            fresh = Vec::or_(fresh, Vec::andnot(spans, old));
            store(r + w, Vec::or_(old, spans));
        }
        return Vec::anyNonZero(fresh);
    }

    const int32_t width_, height_;
    const size_t words_, stride_, planeWords_;
    uint64_t* const growth_;  // row 0's first data word; the zero word before it is the padding
    uint64_t* const seeds_;
    uint64_t* const reached_;
    const uint64_t* const none_;
    uint64_t* const touched_;  // one row each, padded like the planes
    uint64_t* const up_;
    uint8_t* const stale_;  // one flag per row each
    uint8_t* const requeue_;
    int32_t staleRows_ = 0;
};

// The kernel of every SIMD level from SSE2 up (HysteresisKernel's contract). The bit planes live
// in the visited map where they fit (areas at least a few hundred samples wide), else in the
// thread's scratch memory.
template <class Vec, class T>
void hysteresisKernel(T* dst, int32_t dstPitch, const T* seed, int32_t seedPitch, const T* growth, int32_t growthPitch,
                      uint8_t* visited, int32_t width, int32_t height, int32_t bits) {
    if (width <= 0 || height <= 0) return;
    using Bits = HysteresisBits<Vec>;
    const size_t words = Bits::scratchWords(width, height);
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(visited) + 63) & ~uintptr_t(63);
    uint64_t* scratch = reinterpret_cast<uint64_t*>(aligned);
    if (aligned - reinterpret_cast<uintptr_t>(visited) + words * sizeof(uint64_t) >
        static_cast<size_t>(width) * static_cast<size_t>(height))
        scratch = reinterpret_cast<uint64_t*>(threadScratch(words * sizeof(uint64_t)));
    Bits b(scratch, width, height);
    b.readMasks(seed, seedPitch, growth, growthPitch);
    b.grow();
    b.writeMask(dst, dstPitch, sampleMax(bits));
}

template <class Vec>
constexpr HysteresisVariantSet hysteresisSet(CpuFlag flag) {
    return vectorSet<HysteresisKernels>(flag, {&hysteresisKernel<Vec, uint8_t>}, {&hysteresisKernel<Vec, uint16_t>});
}

}  // namespace
}  // namespace Pellix
