// Straightforward references of the morphology rules for the tests: one sample at a time, every
// neighbour tested against the rectangle, in 64-bit integers.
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

// The move of c towards a, limited by t; the low 8 bits of the result.
inline uint8_t limited(bool grow, int64_t c, int64_t a, int64_t t) {
    if (grow) return static_cast<uint8_t>(a - c > t ? c + t : a);
    return static_cast<uint8_t>(c - a > t ? c - t : a);
}

// The luma plane the filter should give for the rectangle r (resolved, inside the plane) of `in`:
// `rule(x, y)` inside it, in rectangle coordinates; 0 (the new frame's luma) outside.
template <class Rule>
std::vector<uint8_t> expectedLuma(const Image& in, const Rect& r, Rule rule) {
    std::vector<uint8_t> out(in.planes[0].size(), 0);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) out[static_cast<size_t>(r.offY + y) * in.width + r.offX + x] = rule(x, y);
    return out;
}

// Expand (grow) or inpand over `offsets`, neighbours outside r skipped.
inline std::vector<uint8_t> expectedExtreme(const Image& in, const Rect& r, const Offsets& offsets, bool grow,
                                            int64_t t) {
    return expectedLuma(in, r, [&](int x, int y) {
        const int c = in.at(0, r.offX + x, r.offY + y);
        int m = -1;
        for (const auto& [dx, dy] : offsets) {
            const int64_t sx = int64_t(x) + dx, sy = int64_t(y) + dy;
            if (sx < 0 || sx >= r.w || sy < 0 || sy >= r.h) continue;
            const int v = in.at(0, r.offX + int(sx), r.offY + int(sy));
            m = m < 0 ? v : grow ? std::max(m, v) : std::min(m, v);
        }
        return m < 0 ? static_cast<uint8_t>(c) : limited(grow, c, m, t);
    });
}

// Inflate (grow) or deflate: the mean of the clamped neighbours beyond c.
inline std::vector<uint8_t> expectedMean(const Image& in, const Rect& r, bool grow, int64_t t) {
    return expectedLuma(in, r, [&](int x, int y) {
        const int c = in.at(0, r.offX + x, r.offY + y);
        int sum = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const int v = in.at(0, r.offX + std::clamp(x + dx, 0, r.w - 1), r.offY + std::clamp(y + dy, 0, r.h - 1));
                if (grow ? v > c : v < c) sum += v, ++n;
            }
        return limited(grow, c, n ? sum / n : c, t);
    });
}

}  // namespace PellixTest
