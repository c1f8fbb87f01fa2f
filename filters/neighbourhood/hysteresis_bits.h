// px_hysteresis on bit rows: the part of the vector kernels' region growth that is the same for
// every register width.
//
// The vector kernels (hysteresis_simd.h) turn the two masks into bit rows, one bit per non-zero
// sample (sample x of a row in bit x % 64 of word x / 64, the bits past the width 0), grow the
// regions on those bits, and spread the reached bits back into 0 and 255 bytes. Reached bits are
// always whole spans: maximal runs of growth bits within a row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pellix {

// Goes on growing span by span: every reached span of a row flagged in `requeue` (height flags)
// is looked at again, and whatever it reaches in the rows above and below, and so on. Rows are
// `stride` words apart. Not inline: the instruction-set files call it and must not share inline
// code with baseline callers.
void growSpans(const uint64_t* growth, uint64_t* reached, size_t stride, int32_t width, int32_t height,
               const uint8_t* requeue);

}  // namespace Pellix
