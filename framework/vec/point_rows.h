// The row walk of the point kernels for any register width: every output sample is op() of the
// samples at the same place in the destination (when the kernel reads it) and in the sources.
// Rows go vector by vector; the last partial vector of a row is either a masked one (AVX-512)
// or one full vector ending at the row's end, computed from the row's original samples before
// the walk overwrites any of them, so the samples it covers twice get the same value both
// times. Nothing outside the rectangle is read or written. Rows narrower than one vector are
// left to the caller (pointRows returns false), which hands them to the plain kernel.
//
// Include this only from instruction-set files, after the vector header (vec_sse2.h, ...).
#pragma once

#include <cstdint>

namespace Pellix {
namespace {

struct SourceRows {
    const uint8_t* ptr;
    int32_t pitch;

    SourceRows(const uint8_t* p, int32_t rowPitch) : ptr(p), pitch(rowPitch) {}
    SourceRows(const uint16_t* p, int32_t rowPitch) : ptr(reinterpret_cast<const uint8_t*>(p)), pitch(rowPitch) {}
};

// op(d, s...) gives the output vector from the destination's vector d (zero when ReadsDst is
// false) and one vector per source.
template <class V, bool ReadsDst, class Op, class... Sources>
inline bool pointRows(uint8_t* dst, int32_t dstPitch, int32_t width, int32_t height, Op op, Sources... sources) {
    using Vec = typename V::V;
    constexpr int32_t n = V::kBytes;
    if constexpr (!V::kMasked) {
        if (width < n) return false;
    }
    const int32_t full = width / n * n;
    for (int32_t r = 0; r < height; ++r) {
        auto at = [&](int32_t c) {
            return op(ReadsDst ? V::load(dst + c) : V::zero(), V::load(sources.ptr + c)...);
        };
        if constexpr (V::kMasked) {
            for (int32_t c = 0; c < full; c += n) V::store(dst + c, at(c));
            if (full < width) {
                const int rest = width - full;
                const Vec d = ReadsDst ? V::loadPartial(dst + full, rest) : V::zero();
                V::storePartial(dst + full, op(d, V::loadPartial(sources.ptr + full, rest)...), rest);
            }
        } else {
            const Vec last = at(width - n);
            for (int32_t c = 0; c < full; c += n) V::store(dst + c, at(c));
            if (full < width) V::store(dst + width - n, last);
        }
        dst += dstPitch;
        ((sources.ptr += sources.pitch), ...);
    }
    return true;
}

// The same over 16-bit samples, width counted in samples: the row is walked as its bytes, and
// every vector starts at an even byte of it (the vectors' starts and the row's end are whole
// samples), so each 16-bit lane holds one sample.
template <class V, bool ReadsDst, class Op, class... Sources>
inline bool pointRows(uint16_t* dst, int32_t dstPitch, int32_t width, int32_t height, Op op, Sources... sources) {
    return pointRows<V, ReadsDst>(reinterpret_cast<uint8_t*>(dst), dstPitch, 2 * width, height, op, sources...);
}

}  // namespace
}  // namespace Pellix
