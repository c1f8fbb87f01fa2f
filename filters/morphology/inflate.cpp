#include "filters/morphology/inflate.h"

#include "framework/window3x3.h"

namespace Pellix {

template <class Op>
void mean_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t threshold,
            const int32_t*, int32_t, int32_t width, int32_t height) {
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height, [threshold](const uint8_t* q, int32_t, int32_t) {
        const int32_t c = q[4];
        int32_t sum = 0, members = 0;
        for (int tap : {0, 1, 2, 3, 5, 6, 7, 8})
            if (Op::beyond(q[tap], c)) {
                sum += q[tap];
                ++members;
            }
        return Op::limit(c, members ? sum / members : c, threshold);
    });
}

template void mean_c<Grow>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t, int32_t,
                           int32_t);
template void mean_c<Shrink>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, const int32_t*, int32_t, int32_t,
                             int32_t);

void addInflateKernels(KernelList& list) { list.add(&mean_c<Grow>, 0, 0); }
void addDeflateKernels(KernelList& list) { list.add(&mean_c<Shrink>, 0, 0); }

Signature inflateDeflateSignature() {
    Signature s{clipParam(), intParam("thY", 256), intParam("thC", 255)};
    appendCommonParams(s);
    return s;
}

InflateFilter::InflateFilter(const ParamValues& params) : MorphologyFilter(params) { addInflateKernels(kernels); }
DeflateFilter::DeflateFilter(const ParamValues& params) : MorphologyFilter(params) { addDeflateKernels(kernels); }

}  // namespace Pellix
