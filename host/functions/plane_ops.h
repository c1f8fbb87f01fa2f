// Rectangles of samples copied and filled, at any depth: the host tools' (Crop, AddBorders,
// planes, stacking) common work.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PellixHost {

// Copies `rows` rows of `rowBytes` bytes.
void copyRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, size_t rowBytes, int rows);

// Fills `count` samples of `bits` bits (one byte each at 8, two in native order deeper) with value.
void fillSamples(uint8_t* dst, size_t count, int bits, unsigned value);
// The same for `rows` rows of `count` samples.
void fillRows(uint8_t* dst, ptrdiff_t pitch, size_t count, int rows, int bits, unsigned value);

}  // namespace PellixHost
