// Byte lookups in vectors, for px_lut (in place) and for px_lutxy's tables of one variable (from
// the second clip's plane). Include this only from instruction-set files, after the vector
// header; each file supplies the shuffle operations of its instruction set.
#pragma once

#include "filters/lut/lut.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

// A 256-entry table as sixteen 16-entry slices, each in every 16-byte lane. Ops gives
// shuffle(slice, x) (entry x & 15 of the slice in each byte, 0 where x's top bit is set) and
// blendTop(a, b, s) (b where s's top bit is set, else a), and broadcast16.
// For each k < 8 the two shuffles of slices k and k + 8, by x and by x with its top bit flipped,
// are exclusive: their OR is the entry of slice k + 8 * bit7 of x. Blends on bits 4, 5 and 6
// (shifted into each byte's top bit) then pick the slice.
template <class V, class Ops>
struct SliceLookup {
    using Vec = typename V::V;
    Vec slices[16];

    explicit SliceLookup(const uint8_t* table) {
        for (int k = 0; k < 16; ++k) slices[k] = Ops::broadcast16(table + 16 * k);
    }

    Vec operator()(Vec x) const {
        const Vec flipped = V::xor_(x, V::set1(0x80));
        auto pair = [&](int k) { return V::or_(Ops::shuffle(slices[k], x), Ops::shuffle(slices[k + 8], flipped)); };
        const Vec bit4 = V::template slli_16<3>(x), bit5 = V::template slli_16<2>(x), bit6 = V::template slli_16<1>(x);
        const Vec low = Ops::blendTop(Ops::blendTop(pair(0), pair(1), bit4), Ops::blendTop(pair(2), pair(3), bit4), bit5);
        const Vec high = Ops::blendTop(Ops::blendTop(pair(4), pair(5), bit4), Ops::blendTop(pair(6), pair(7), bit4), bit5);
        return Ops::blendTop(low, high, bit6);
    }
};

// ptr[i] = table[ptr[i]] over the rectangle.
template <class V, class Lookup>
inline void lutSimd(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table) {
    const Lookup lookup(table);
    if (!pointRows<V, true>(ptr, pitch, width, height, [&lookup](typename V::V x) { return lookup(x); }))
        lutPlane(ptr, pitch, width, height, table);
}

// dst[i] = table[src[i]] over the rectangle.
template <class V, class Lookup>
inline void lutFromSourceSimd(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                              int32_t height, const uint8_t* table) {
    const Lookup lookup(table);
    auto op = [&lookup](typename V::V, typename V::V s) { return lookup(s); };
    if (!pointRows<V, false>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        lutFromSource_c(dst, dstPitch, src, srcPitch, width, height, table);
}

}  // namespace
}  // namespace Pellix
