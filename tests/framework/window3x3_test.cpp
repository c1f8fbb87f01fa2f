// The clamped 3x3 driver against a direct per-sample reference, on every small rectangle, over
// bytes and over 16-bit samples (rows whose pitch counts bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/window3x3.h"

namespace Pellix {
namespace {

template <class T>
void expectClampedNeighbours() {
    constexpr int kPitch = 16;  // in samples
    std::vector<T> src(kPitch * 12);
    std::mt19937 rng(3);
    for (auto& b : src) b = static_cast<T>(rng());
    for (int w = 1; w <= 6; ++w)
        for (int h = 1; h <= 5; ++h) {
            // The rectangle sits at (2, 3) inside a larger plane; a weighted sum of the window
            // tells every position apart.
            const T* s = src.data() + 3 * kPitch + 2;
            std::vector<T> dst(kPitch * 12, 0xEE), expected = dst;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    unsigned sum = 0, k = 1;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx, ++k) {
                            const int cx = std::clamp(x + dx, 0, w - 1), cy = std::clamp(y + dy, 0, h - 1);
                            sum += k * s[cy * kPitch + cx];
                        }
                    expected[y * kPitch + x] = static_cast<T>(sum);
                }
            forEachWindow3x3(dst.data(), kPitch * int(sizeof(T)), s, kPitch * int(sizeof(T)), w, h,
                             [](const T* q, int32_t, int32_t) {
                                 unsigned sum = 0;
                                 for (unsigned k = 0; k < 9; ++k) sum += (k + 1) * q[k];
                                 return static_cast<T>(sum);
                             });
            ASSERT_EQ(dst, expected) << w << "x" << h << ", " << sizeof(T) << "-byte samples";
        }
}

TEST(Window3x3, MatchesClampedNeighboursOnEverySmallRectangle) {
    expectClampedNeighbours<uint8_t>();
    expectClampedNeighbours<uint16_t>();
}

}  // namespace
}  // namespace Pellix
