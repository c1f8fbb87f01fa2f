// The border-handling driver of the 3x3 neighbourhood kernels. The rectangle is treated as the
// whole image: a neighbour outside it is replaced by the nearest sample inside it (border rows
// and columns repeated), so nothing outside the rectangle is ever read, and every rectangle of at
// least one sample is handled. Inner columns run without any clamping.
#pragma once

#include <cstdint>

#include "framework/samples.h"

namespace Pellix {

// For every sample (x, y) of the width x height rectangle, dst(x, y) = op(q, x, y), where q holds
// the nine source samples around (x, y) in row order (q[4] is the sample itself). S is the source
// sample type (bytes or 16-bit samples) and D the destination's; pitches are in bytes.
template <class D, class S, class Op>
inline void forEachWindow3x3(D* dst, int32_t dstPitch, const S* src, int32_t srcPitch, int32_t width,
                             int32_t height, Op&& op) {
    if (width <= 0 || height <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        const S* mid = advance(src, static_cast<intptr_t>(y) * srcPitch);
        const S* up = y > 0 ? advance(mid, -intptr_t(srcPitch)) : mid;
        const S* down = y < height - 1 ? advance(mid, srcPitch) : mid;
        D* out = advance(dst, static_cast<intptr_t>(y) * dstPitch);
        S q[9];
        auto at = [&](int32_t l, int32_t c, int32_t r, int32_t x) __attribute__((always_inline)) {
            q[0] = up[l]; q[1] = up[c]; q[2] = up[r];
            q[3] = mid[l]; q[4] = mid[c]; q[5] = mid[r];
            q[6] = down[l]; q[7] = down[c]; q[8] = down[r];
            out[x] = op(q, x, y);
        };
        const int32_t last = width - 1;
        at(0, 0, last > 0 ? 1 : 0, 0);
        for (int32_t x = 1; x < last; ++x) at(x - 1, x, x + 1, x);
        if (last > 0) at(last - 1, last, last, last);
    }
}

}  // namespace Pellix
