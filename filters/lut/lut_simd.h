// Lookups in vectors, for px_lut (in place) and for px_lutxy's tables of one variable (from the
// second clip's plane): bytes by sixteen 16-entry shuffles (SliceLookup) or, with VBMI, two
// 128-entry permutes (PermuteLookup); 16-bit samples by gathers (AVX2, AVX-512). Include this only
// from instruction-set files, after the vector header.
#pragma once

#include "filters/lut/lut.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

// A 256-entry table as sixteen 16-entry slices, each in every 16-byte lane (V::broadcast16);
// V::lookup16(slice, x) gives entry x & 15 of the slice in each byte, 0 where x's top bit is set.
// For each k < 8 the two shuffles of slices k and k + 8, by x and by x with its top bit flipped,
// are exclusive: their OR is the entry of slice k + 8 * bit7 of x. Blends on bits 4, 5 and 6
// (shifted into each byte's top bit) then pick the slice.
template <class V>
struct SliceLookup {
    using Vec = typename V::V;
    Vec slices[16];

    explicit SliceLookup(const uint8_t* table) {
        for (int k = 0; k < 16; ++k) slices[k] = V::broadcast16(table + 16 * k);
    }

    Vec operator()(Vec x) const {
        const Vec flipped = V::xor_(x, V::set1(0x80));
        auto pair = [&](int k) { return V::or_(V::lookup16(slices[k], x), V::lookup16(slices[k + 8], flipped)); };
        const Vec bit4 = V::template slli_16<3>(x), bit5 = V::template slli_16<2>(x), bit6 = V::template slli_16<1>(x);
        const Vec low = V::signSelect(V::signSelect(pair(0), pair(1), bit4), V::signSelect(pair(2), pair(3), bit4), bit5);
        const Vec high = V::signSelect(V::signSelect(pair(4), pair(5), bit4), V::signSelect(pair(6), pair(7), bit4), bit5);
        return V::signSelect(low, high, bit6);
    }
};

// The table in four registers of 64 entries; the permutes take the low 7 bits of each sample and
// its top bit picks one of the two halves of the table.
template <class V>
struct PermuteLookup {
    using Vec = typename V::V;
    Vec quarters[4];

    explicit PermuteLookup(const uint8_t* table) {
        for (int k = 0; k < 4; ++k) quarters[k] = V::load(table + 64 * k);
    }
    Vec operator()(Vec x) const {
        return V::signSelect(V::permute128(quarters[0], x, quarters[1]), V::permute128(quarters[2], x, quarters[3]), x);
    }
};

// A table of 16-bit samples: the samples, held at the largest (a word above it reads as the
// largest), as 32-bit indices of two gathers, the entries packed back in the samples' order (the
// interleaves and the pack both work within each 128-bit lane).
template <class V>
struct WordLookup {
    using Vec = typename V::V;
    const uint16_t* table;
    Vec max;

    WordLookup(const uint16_t* t, int32_t bits) : table(t), max(V::set1_16(static_cast<int16_t>(sampleMax(bits)))) {}
    Vec operator()(Vec x) const {
        x = V::min_u16(x, max);
        return V::packus_32(V::gather16(table, V::interleaveLo16(x, V::zero())),
                            V::gather16(table, V::interleaveHi16(x, V::zero())));
    }
};

// ptr[i] = table[ptr[i]] over the rectangle.
template <class V, class Lookup>
inline void lutSimd(uint8_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint8_t* table, int32_t bits) {
    const Lookup lookup(table);
    if (!pointRows<V, true>(ptr, pitch, width, height, [&lookup](typename V::V x) { return lookup(x); }))
        lut_c<uint8_t>(ptr, pitch, width, height, table, bits);
}
template <class V>
inline void lutWords(uint16_t* ptr, int32_t pitch, int32_t width, int32_t height, const uint16_t* table,
                     int32_t bits) {
    const WordLookup<V> lookup(table, bits);
    if (!pointRows<V, true>(ptr, pitch, width, height, [&lookup](typename V::V x) { return lookup(x); }))
        lut_c<uint16_t>(ptr, pitch, width, height, table, bits);
}

// dst[i] = table[src[i]] over the rectangle.
template <class V, class Lookup>
inline void lutFromSourceSimd(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                              int32_t height, const uint8_t* table, int32_t bits) {
    const Lookup lookup(table);
    auto op = [&lookup](typename V::V, typename V::V s) { return lookup(s); };
    if (!pointRows<V, false>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        lutFromSource_c<uint8_t>(dst, dstPitch, src, srcPitch, width, height, table, bits);
}
template <class V>
inline void lutFromSourceWords(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch, int32_t width,
                               int32_t height, const uint16_t* table, int32_t bits) {
    const WordLookup<V> lookup(table, bits);
    auto op = [&lookup](typename V::V, typename V::V s) { return lookup(s); };
    if (!pointRows<V, false>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        lutFromSource_c<uint16_t>(dst, dstPitch, src, srcPitch, width, height, table, bits);
}

// The byte lookups of an instruction set; with `Words`, its gathers of 16-bit samples too.
template <class V, class Lookup, bool Words = false>
constexpr LutVariantSet lutSet(CpuFlag flag, CpuFlags alsoNeeds = 0) {
    LutKernels<uint16_t> words = {};
    if constexpr (Words) words = {&lutWords<V>, &lutFromSourceWords<V>};
    return vectorSet<LutKernels>(flag, {&lutSimd<V, Lookup>, &lutFromSourceSimd<V, Lookup>}, words, alsoNeeds);
}

}  // namespace
}  // namespace Pellix
