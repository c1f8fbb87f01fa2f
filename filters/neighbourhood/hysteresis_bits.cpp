#include "filters/neighbourhood/hysteresis_bits.h"

#include <vector>

namespace Pellix {

namespace {

struct BitRows {
    uint64_t* bits;
    size_t words;  // the stride between rows
    uint64_t* row(int32_t y) const { return bits + static_cast<size_t>(y) * words; }
};

// Bits [from, 64) of a word, and bits [0, to] of a word, for 0 <= from, to < 64.
uint64_t bitsFrom(int32_t from) { return ~uint64_t(0) << from; }
uint64_t bitsUpTo(int32_t to) { return (uint64_t(2) << to) - 1; }  // to = 63 wraps to all ones

struct Span {
    int32_t y, begin, end;  // samples [begin, end) of row y
};

// Growth span by span: a pending span's neighbours are found by scanning the rows above and below
// it over its length plus one sample on each side.
class SpanGrowth {
public:
    SpanGrowth(const BitRows& growth, const BitRows& reached, int32_t width, int32_t height)
        : growth_(growth), reached_(reached), width_(width), height_(height),
          dataWords_((static_cast<size_t>(width) + 63) / 64) {}

    // Queues every reached span of row y, for its neighbours to be looked at again.
    void requeue(int32_t y) {
        const uint64_t* g = growth_.row(y);
        const uint64_t* r = reached_.row(y);
        int32_t x = 0;
        while (x < width_) {
            size_t w = static_cast<size_t>(x) >> 6;
            uint64_t open = r[w] & bitsFrom(x & 63);
            while (!open && ++w < dataWords_) open = r[w];
            if (!open) return;
            const int32_t found = static_cast<int32_t>(w * 64) + __builtin_ctzll(open);
            const int32_t end = spanEnd(g, found);
            pending_.push_back({y, found, end});  // reached bits are whole spans
            x = end;
        }
    }

    void run() {
        while (!pending_.empty()) {
            const Span s = pending_.back();
            pending_.pop_back();
            const int32_t from = s.begin > 0 ? s.begin - 1 : 0;
            const int32_t to = s.end < width_ ? s.end + 1 : width_;
            if (s.y > 0) markRow(s.y - 1, from, to);
            if (s.y + 1 < height_) markRow(s.y + 1, from, to);
        }
    }

private:
    // Marks and queues every unreached span of row y that has a sample in [from, to).
    void markRow(int32_t y, int32_t from, int32_t to) {
        const uint64_t* g = growth_.row(y);
        uint64_t* r = reached_.row(y);
        const size_t last = static_cast<size_t>(to - 1) >> 6;
        int32_t x = from;
        while (x < to) {
            size_t w = static_cast<size_t>(x) >> 6;
            uint64_t open = g[w] & ~r[w] & bitsFrom(x & 63);
            while (!open && w < last) {
                ++w;
                open = g[w] & ~r[w];
            }
            if (!open) return;
            const int32_t found = static_cast<int32_t>(w * 64) + __builtin_ctzll(open);
            if (found >= to) return;
            const int32_t begin = spanBegin(g, found), end = spanEnd(g, found);
            setBits(r, begin, end);
            pending_.push_back({y, begin, end});
            x = end;
        }
    }

    static void setBits(uint64_t* r, int32_t begin, int32_t end) {
        const size_t first = static_cast<size_t>(begin) >> 6, last = static_cast<size_t>(end - 1) >> 6;
        if (first == last) {
            r[first] |= bitsFrom(begin & 63) & bitsUpTo((end - 1) & 63);
            return;
        }
        r[first] |= bitsFrom(begin & 63);
        for (size_t w = first + 1; w < last; ++w) r[w] = ~uint64_t(0);
        r[last] |= bitsUpTo((end - 1) & 63);
    }

    // The first sample of the run of growth bits through x.
    static int32_t spanBegin(const uint64_t* g, int32_t x) {
        size_t w = static_cast<size_t>(x) >> 6;
        uint64_t gaps = ~g[w] & bitsUpTo(x & 63);
        while (!gaps) {
            if (w == 0) return 0;
            gaps = ~g[--w];
        }
        return static_cast<int32_t>(w * 64) + 64 - __builtin_clzll(gaps);
    }

    // One past the last sample of the run of growth bits through x.
    int32_t spanEnd(const uint64_t* g, int32_t x) const {
        size_t w = static_cast<size_t>(x) >> 6;
        uint64_t gaps = ~g[w] & bitsFrom(x & 63);
        while (!gaps) {
            if (++w == dataWords_) return width_;
            gaps = ~g[w];
        }
        const int32_t end = static_cast<int32_t>(w * 64) + __builtin_ctzll(gaps);
        return end < width_ ? end : width_;
    }

    const BitRows& growth_;
    const BitRows& reached_;
    const int32_t width_, height_;
    const size_t dataWords_;
    // Last in, first out; a span is marked when it is queued, so the list holds each span at
    // most once (besides the requeued ones) and every growth ends.
    std::vector<Span> pending_;
};

}  // namespace

void growSpans(const uint64_t* growthBits, uint64_t* reachedBits, size_t stride, int32_t width, int32_t height,
               const uint8_t* requeue) {
    const BitRows growth{const_cast<uint64_t*>(growthBits), stride}, reached{reachedBits, stride};
    SpanGrowth spans(growth, reached, width, height);
    for (int32_t y = 0; y < height; ++y)
        if (requeue[y]) spans.requeue(y);
    spans.run();
}

}  // namespace Pellix
