// px_lutxy's two-variable lookup in vectors that insert bytes (SSE4.1): the indices x * 256 + y of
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
                      int32_t height, const uint8_t* table) {
    auto op = [table](typename V::V x, typename V::V y) { return lookupPairs<V>(x, y, table); };
    if (!pointRows<V, true>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        lutxyPlane(dst, dstPitch, src, srcPitch, width, height, table);
}

template <class V>
constexpr LutxyVariantSet lutxySet(CpuFlag flag) {
    return vectorSet<LutxyKernels>(flag, {&lutxySimd<V>});
}

}  // namespace
}  // namespace Pellix
