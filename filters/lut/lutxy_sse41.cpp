// px_lutxy's two-variable lookup with SSE4.1: the indices x * 256 + y of 16 samples come from
// interleaving the two planes' bytes, and the 16 entries are inserted into one vector (two
// chains of eight, for the inserts' latency) and stored at once. A byte loop spends most of its
// time on the loads, index arithmetic and stores around the lookup; this leaves one load per
// sample. Gathers lose to it on the processors measured.
#include "filters/lut/lutxy.h"

#if PELLIX_X86
#include <smmintrin.h>

#include "framework/vec/vec_sse2.h"
#include "framework/vec/point_rows.h"

namespace Pellix {

namespace {

// Entries of the four 16-bit indices in w into bytes Byte .. Byte + 3 of r.
// Entries Byte .. Byte + 7 of the indices into bytes Byte .. Byte + 7 of r.
template <int Byte>
inline __m128i insertEight(__m128i r, const uint16_t* index, const uint8_t* table) {
    r = _mm_insert_epi8(r, table[index[Byte]], Byte);
    r = _mm_insert_epi8(r, table[index[Byte + 1]], Byte + 1);
    r = _mm_insert_epi8(r, table[index[Byte + 2]], Byte + 2);
    r = _mm_insert_epi8(r, table[index[Byte + 3]], Byte + 3);
    r = _mm_insert_epi8(r, table[index[Byte + 4]], Byte + 4);
    r = _mm_insert_epi8(r, table[index[Byte + 5]], Byte + 5);
    r = _mm_insert_epi8(r, table[index[Byte + 6]], Byte + 6);
    return _mm_insert_epi8(r, table[index[Byte + 7]], Byte + 7);
}

// The indices go through memory: one load each is cheaper than taking them out of registers.
inline __m128i lookup16(__m128i x, __m128i y, const uint8_t* table) {
    alignas(16) uint16_t index[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi8(y, x));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 8), _mm_unpackhi_epi8(y, x));
    const __m128i first = insertEight<0>(_mm_setzero_si128(), index, table);
    const __m128i second = insertEight<8>(_mm_setzero_si128(), index, table);
    return _mm_blend_epi16(first, second, 0xF0);
}

}  // namespace

void lutxy_sse41(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height,
                 const uint8_t* table) {
    auto op = [table](__m128i x, __m128i y) { return lookup16(x, y, table); };
    if (!pointRows<Sse2, true>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}))
        lutxyPlane(dst, dstPitch, src, srcPitch, width, height, table);
}

}  // namespace Pellix

#endif  // PELLIX_X86
