// Straightforward references of the morphology rules for the tests: one sample at a time, every
// neighbour tested against the rectangle, in 64-bit integers, at any depth.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/compare_levels.h"

namespace PellixTest {

using Offsets = std::vector<std::pair<int, int>>;

inline const Offsets& squareOffsets() {
    static const Offsets o = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    return o;
}

// The move of c towards a, limited by t; modulo 2^bits (the low 8 bits at 8).
inline int limited(bool grow, int64_t c, int64_t a, int64_t t, int bits = 8) {
    const int64_t r = grow ? (a - c > t ? c + t : a) : (c - a > t ? c - t : a);
    return static_cast<int>(r & ((int64_t(1) << bits) - 1));
}

// Expand (grow) or inpand at (x, y) of the rectangle r of plane p (rectangle coordinates, r
// inside the plane), over `offsets`, neighbours outside r skipped.
inline int extremeAt(const Image& in, int p, const Rect& r, const Offsets& offsets, bool grow, int64_t t, int x,
                     int y) {
    const int c = in.sample(p, r.offX + x, r.offY + y);
    int m = -1;
    for (const auto& [dx, dy] : offsets) {
        const int64_t sx = int64_t(x) + dx, sy = int64_t(y) + dy;
        if (sx < 0 || sx >= r.w || sy < 0 || sy >= r.h) continue;
        const int v = in.sample(p, r.offX + int(sx), r.offY + int(sy));
        m = m < 0 ? v : grow ? std::max(m, v) : std::min(m, v);
    }
    return m < 0 ? c : limited(grow, c, m, t, in.bits());
}

// Inflate (grow) or deflate at (x, y): the mean of the clamped neighbours beyond c.
inline int meanAt(const Image& in, int p, const Rect& r, bool grow, int64_t t, int x, int y) {
    const int c = in.sample(p, r.offX + x, r.offY + y);
    int64_t sum = 0, n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int v = in.sample(p, r.offX + std::clamp(x + dx, 0, r.w - 1), r.offY + std::clamp(y + dy, 0, r.h - 1));
            if (grow ? v > c : v < c) sum += v, ++n;
        }
    return limited(grow, c, n ? sum / n : c, t, in.bits());
}

// The luma plane the filter should give for the rectangle r (resolved, inside the plane) of an
// 8-bit `in`: `rule(x, y)` inside it, in rectangle coordinates; 0 (the new frame's luma) outside.
template <class Rule>
std::vector<uint8_t> expectedLuma(const Image& in, const Rect& r, Rule rule) {
    std::vector<uint8_t> out(in.planes[0].size(), 0);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            out[static_cast<size_t>(r.offY + y) * in.width + r.offX + x] = static_cast<uint8_t>(rule(x, y));
    return out;
}

inline std::vector<uint8_t> expectedExtreme(const Image& in, const Rect& r, const Offsets& offsets, bool grow,
                                            int64_t t) {
    return expectedLuma(in, r, [&](int x, int y) { return extremeAt(in, 0, r, offsets, grow, t, x, y); });
}

inline std::vector<uint8_t> expectedMean(const Image& in, const Rect& r, bool grow, int64_t t) {
    return expectedLuma(in, r, [&](int x, int y) { return meanAt(in, 0, r, grow, t, x, y); });
}

}  // namespace PellixTest
