#include "filters/morphology/inflate.h"

#include <utility>

#include "framework/window3x3.h"

namespace Pellix {

namespace {

// 2^16 / n rounded up: (sum * kReciprocal[n]) >> 16 is sum / n exactly while sum * (n *
// kReciprocal[n] - 2^16) < 2^16, which holds with room to spare for sums of up to 8 x 255.
constexpr uint32_t kReciprocal[9] = {0, 65536, 32768, 21846, 16384, 13108, 10923, 9363, 8192};

// The mean of the eight neighbours beyond the centre, without branches: which side of the centre
// a neighbour falls is as good as random in a picture.
template <class Op, int... Taps>
inline int32_t meanBeyond(const uint8_t* q, std::integer_sequence<int, Taps...>) {
    const int32_t c = q[4];
    uint32_t sum = 0, members = 0;
    ((sum += Op::beyond(q[Taps], c) ? q[Taps] : 0, members += Op::beyond(q[Taps], c)), ...);
    const int32_t mean = static_cast<int32_t>((sum * kReciprocal[members]) >> 16);
    return members ? mean : c;
}

}  // namespace

template <class Op>
void mean_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t threshold,
            const int32_t*, int32_t, int32_t width, int32_t height) {
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height, [threshold](const uint8_t* q, int32_t, int32_t) {
        return Op::limit(q[4], meanBeyond<Op>(q, std::integer_sequence<int, 0, 1, 2, 3, 5, 6, 7, 8>{}), threshold);
    });
}

template void mean_c<Grow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t, int32_t,
                           int32_t);
template void mean_c<Shrink>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t, int32_t,
                             int32_t);

Signature inflateDeflateSignature() {
    Signature s{clipParam(), intParam("thY", 256), intParam("thC", 255)};
    appendCommonParams(s);
    return s;
}

InflateFilter::InflateFilter(const ParamValues& params) : MorphologyFilter(params) {
    kernels = inflateKernels<uint8_t>();
}
DeflateFilter::DeflateFilter(const ParamValues& params) : MorphologyFilter(params) {
    kernels = deflateKernels<uint8_t>();
}

}  // namespace Pellix
