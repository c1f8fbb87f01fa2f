/*
 * Copies and fills blocks of plane memory row by row; pitches are in bytes, while the fills count
 * samples.
 */
#include "host/functions/plane_ops.h"

#include <cstring>

namespace PellixHost {

void copyRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, size_t rowBytes, int rows) {
    // Equal pitches are not enough: with rows of 50 bytes at pitch 64, a single block copy would
    // overwrite the padding too.
    if (dstPitch == srcPitch && static_cast<size_t>(srcPitch) == rowBytes) {
        std::memcpy(dst, src, rowBytes * static_cast<size_t>(rows));
        return;
    }
    for (int r = 0; r < rows; ++r) std::memcpy(dst + r * dstPitch, src + r * srcPitch, rowBytes);
}

void fillSamples(uint8_t* dst, size_t count, int bits, unsigned value) {
    if (bits <= 8) {
        std::memset(dst, static_cast<int>(value & 0xFF), count);
        return;
    }
    const uint16_t v = static_cast<uint16_t>(value);
    // memcpy puts no alignment demand on dst.
    for (size_t i = 0; i < count; ++i) std::memcpy(dst + 2 * i, &v, 2);
}

void fillRows(uint8_t* dst, ptrdiff_t pitch, size_t count, int rows, int bits, unsigned value) {
    for (int r = 0; r < rows; ++r) fillSamples(dst + r * pitch, count, bits, value);
}

}  // namespace PellixHost
