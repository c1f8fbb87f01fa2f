// px_convolution's real kernel for one instruction set: the plain kernel's own rows
// (convolution_rows.h), compiled in the instruction set's file with GCC's loop vectoriser on (as
// Clang's is at -O2). Its loops run along a row, each sample's sums in the plain order of the
// taps, so the vectors compute exactly the plain kernel's doubles and floats: no sum is
// reordered, and the products, of a float and a byte or of two floats, are exact in a double,
// so even a fused multiply-add rounds the same. Include it first in the file of that
// instruction set only.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

#include "filters/neighbourhood/convolution_rows.h"

namespace Pellix {
namespace {

void convolutionRealRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const float* h,
                         const float* v, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height) {
    convolve<RealMode>(dst, dstPitch, src, srcPitch, h, v, hTaps, vTaps, width, height);
}

}  // namespace
}  // namespace Pellix

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
