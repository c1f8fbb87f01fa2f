// px_lutxy's two-variable lookup in vectors. Bytes by inserts (SSE4.1): the indices x * 256 + y of
// 16 samples come from interleaving the two planes' bytes, and the 16 entries are inserted into
// one vector (two chains of eight, for the inserts' latency) and stored at once. A byte loop
// spends most of its time on the loads, index arithmetic and stores around the lookup; this leaves
// one load per sample. Gathers lose to it on the processors measured. Include this only from
// instruction-set files, after the vector header.
#pragma once

#include <utility>

#include "filters/lut/lutxy.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

// Entries Byte .. Byte + 7 of the indices into bytes Byte .. Byte + 7 of r.
template <class V, int Byte, int... K>
inline typename V::V insertEight(typename V::V r, const uint16_t* index, const uint8_t* table,
                                 std::integer_sequence<int, K...>) {
    ((r = V::template insert8<Byte + K>(r, table[index[Byte + K]])), ...);
    return r;
}

// The indices go through memory: one load each is cheaper than taking them out of registers.
template <class V>
inline typename V::V lookupPairs(typename V::V x, typename V::V y, const uint8_t* table) {
    static_assert(V::kBytes == 16, "the inserts fill one 16-byte vector");
    alignas(16) uint16_t index[16];
    V::store(reinterpret_cast<uint8_t*>(index), V::interleaveLo8(y, x));
    V::store(reinterpret_cast<uint8_t*>(index + 8), V::interleaveHi8(y, x));
    const auto eight = std::make_integer_sequence<int, 8>{};
    const typename V::V first = insertEight<V, 0>(V::zero(), index, table, eight);
    const typename V::V second = insertEight<V, 8>(V::zero(), index, table, eight);
    return V::template blend16<0xF0>(first, second);
}

template <class V>
inline void lutxySimd(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                      int32_t height, const uint8_t* table, int32_t bits) {
    auto op = [table](typename V::V x, typename V::V y) { return lookupPairs<V>(x, y, table); };
    if (!pointRows<V, true>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        lutxy_c<uint8_t>(dst, dstPitch, src, srcPitch, width, height, table, bits);
}

// 16-bit samples: the indices (x << bits) | y in 32-bit lanes, each sample held at the largest,
// the entries gathered (AVX2, AVX-512) and packed back in the samples' order (the interleaves and
// the pack both work within each 128-bit lane).
template <class V>
inline typename V::V lookupWordPairs(typename V::V x, typename V::V y, const uint16_t* table, typename V::V max,
                                     int32_t bits) {
    x = V::min_u16(x, max);
    y = V::min_u16(y, max);
    auto index = [bits](typename V::V a, typename V::V b) { return V::or_(V::sll_32(a, bits), b); };
    return V::packus_32(
        V::gather16(table, index(V::interleaveLo16(x, V::zero()), V::interleaveLo16(y, V::zero()))),
        V::gather16(table, index(V::interleaveHi16(x, V::zero()), V::interleaveHi16(y, V::zero()))));
}

template <class V>
inline void lutxyWords(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch, int32_t width,
                       int32_t height, const uint16_t* table, int32_t bits) {
    const typename V::V max = V::set1_16(static_cast<int16_t>(sampleMax(bits)));
    auto op = [table, max, bits](typename V::V x, typename V::V y) { return lookupWordPairs<V>(x, y, table, max, bits); };
    if (!pointRows<V, true>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        lutxy_c<uint16_t>(dst, dstPitch, src, srcPitch, width, height, table, bits);
}

// The byte inserts of SSE4.1.
template <class V>
constexpr LutxyVariantSet lutxySet(CpuFlag flag) {
    return vectorSet<LutxyKernels>(flag, {&lutxySimd<V>});
}
// The gathers of 16-bit samples.
template <class V>
constexpr LutxyVariantSet lutxyWordSet(CpuFlag flag) {
    return vectorSet<LutxyKernels>(flag, {}, {&lutxyWords<V>});
}

}  // namespace
}  // namespace Pellix
