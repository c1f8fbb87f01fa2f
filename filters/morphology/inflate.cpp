#include "filters/morphology/inflate.h"

#include <utility>

#include "framework/window3x3.h"

namespace Pellix {

namespace {

// 2^32 / n rounded up: (sum * kReciprocal[n]) >> 32 is sum / n exactly while sum * (n *
// kReciprocal[n] - 2^32) < 2^32, which holds with room to spare for sums of up to 8 x 65535.
constexpr uint64_t kReciprocal[9] = {0,          4294967296, 2147483648, 1431655766, 1073741824,
                                     858993460,  715827883,  613566757,  536870912};

// The mean of the eight neighbours beyond the centre, without branches: which side of the centre
// a neighbour falls is as good as random in a picture.
template <class Op, class T, int... Taps>
inline int32_t meanBeyond(const T* q, std::integer_sequence<int, Taps...>) {
    const int32_t c = q[4];
    uint32_t sum = 0, members = 0;
    ((sum += Op::beyond(q[Taps], c) ? q[Taps] : 0, members += Op::beyond(q[Taps], c)), ...);
    const int32_t mean = static_cast<int32_t>((sum * kReciprocal[members]) >> 32);
    return members ? mean : c;
}

}  // namespace

template <class T, class Op>
void mean_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t threshold, const int32_t*, int32_t,
            int32_t width, int32_t height, int32_t bits) {
    const uint32_t max = static_cast<uint32_t>(sampleMax(bits));
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height, [=](const T* q, int32_t, int32_t) {
        return static_cast<T>(
            Op::limit(q[4], meanBeyond<Op>(q, std::integer_sequence<int, 0, 1, 2, 3, 5, 6, 7, 8>{}), threshold, max));
    });
}

template MorphologyKernelFn<uint8_t> mean_c<uint8_t, Grow>;
template MorphologyKernelFn<uint8_t> mean_c<uint8_t, Shrink>;
template MorphologyKernelFn<uint16_t> mean_c<uint16_t, Grow>;
template MorphologyKernelFn<uint16_t> mean_c<uint16_t, Shrink>;

// The thresholds are sample values: thY's 256 is 2^bits deeper, thC's 255 the largest sample.
Signature inflateDeflateSignature() {
    Signature s{clipParam(), sampleParam("thY", 256), sampleParam("thC", 255)};
    appendCommonParams(s);
    return s;
}

template <class T>
InflateFilter<T>::InflateFilter(const ParamValues& params) : MorphologyFilter<T>(params) {
    this->kernels = inflateKernels<T>();
}
template <class T>
DeflateFilter<T>::DeflateFilter(const ParamValues& params) : MorphologyFilter<T>(params) {
    this->kernels = deflateKernels<T>();
}

template class InflateFilter<uint8_t>;
template class InflateFilter<uint16_t>;
template class DeflateFilter<uint8_t>;
template class DeflateFilter<uint16_t>;

}  // namespace Pellix
