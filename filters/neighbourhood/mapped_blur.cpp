#include "filters/neighbourhood/mapped_blur.h"

#include <cstdlib>
#include <string>
#include <type_traits>

#include "framework/window3x3.h"

namespace Pellix {

namespace {

// Bytes keep every sum within 32 bits; 16-bit samples need 64 (nine products of up to 2^15 * 2^16).
template <class T>
using BlurSum = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;

// Each mode gets the window q (q[4] the centre p), the map sample m and the block. The terms are
// written out so that the compiler keeps them in registers, and closeness never becomes a branch
// (on real pictures and maps it is not predictable): a selection in replace, where compilers
// emit conditional moves, and an all-ones or all-zero mask of the weight in dump, where they
// would otherwise branch.
inline int32_t closeMask(int32_t q, int32_t p, int32_t m) { return -static_cast<int32_t>(std::abs(q - p) < m); }

template <class T>
struct ReplaceBlur {
    static BlurSum<T> blur(const T* q, int32_t m, const Coefficients3x3& k) {
        using S = BlurSum<T>;
        const int32_t p = q[4];
        auto term = [&](int i) { return S{k.c[i]} * (std::abs(q[i] - p) < m ? q[i] : p); };
        const S sum = term(0) + term(1) + term(2) + term(3) + S{k.c[4]} * p + term(5) + term(6) + term(7) + term(8);
        return (sum + k.n / 2) / k.n;
    }
};
template <class T>
struct DumpBlur {
    static BlurSum<T> blur(const T* q, int32_t m, const Coefficients3x3& k) {
        using S = BlurSum<T>;
        const int32_t p = q[4];
        auto taken = [&](int i) { return k.c[i] & closeMask(q[i], p, m); };
        const int32_t t0 = taken(0), t1 = taken(1), t2 = taken(2), t3 = taken(3), t5 = taken(5), t6 = taken(6),
                      t7 = taken(7), t8 = taken(8);
        const int32_t weight = k.c[4] + t0 + t1 + t2 + t3 + t5 + t6 + t7 + t8;
        const S sum = S{k.c[4]} * p + S{t0} * q[0] + S{t1} * q[1] + S{t2} * q[2] + S{t3} * q[3] + S{t5} * q[5] +
                      S{t6} * q[6] + S{t7} * q[7] + S{t8} * q[8];
        return weight == 0 ? p : (sum + weight / 2) / weight;
    }
};

template <template <class> class Mode, class T>
void mappedBlurRows(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* map, int32_t mapPitch,
                    const Coefficients3x3& k, int32_t width, int32_t height, int32_t bits) {
    const BlurSum<T> max = sampleMax(bits);
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height, [&](const T* q, int32_t x, int32_t y) {
        const BlurSum<T> v = Mode<T>::blur(q, advance(map, static_cast<intptr_t>(y) * mapPitch)[x], k);
        return static_cast<T>(v <= 0 ? 0 : v > max ? max : v);
    });
}

}  // namespace

template <class T>
void mappedBlurReplace_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* map, int32_t mapPitch,
                         const Coefficients3x3* k, int32_t width, int32_t height, int32_t bits) {
    mappedBlurRows<ReplaceBlur>(dst, dstPitch, src, srcPitch, map, mapPitch, *k, width, height, bits);
}
template <class T>
void mappedBlurDump_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const T* map, int32_t mapPitch,
                      const Coefficients3x3* k, int32_t width, int32_t height, int32_t bits) {
    mappedBlurRows<DumpBlur>(dst, dstPitch, src, srcPitch, map, mapPitch, *k, width, height, bits);
}

namespace {
// Instantiates every plain form (the vector kernels call them for what they leave).
const MappedBlurVariantSet kMappedBlurPlain = {0, 0, 0,
                                               {{&mappedBlurReplace_c<uint8_t>, &mappedBlurDump_c<uint8_t>}},
                                               {{&mappedBlurReplace_c<uint16_t>, &mappedBlurDump_c<uint16_t>}}};
const MappedBlurVariantSet* const kSets[] = {&kMappedBlurPlain,
#if PELLIX_X86
                                             &kMappedBlurSse2, &kMappedBlurSsse3, &kMappedBlurAvx2, &kMappedBlurAvx512
#endif
};
}  // namespace

const VariantTable<MappedBlurKernels> kMappedBlurVariants = variantTable(kSets);

bool mappedBlurVectorIsExact(const Coefficients3x3& coefficients, MappedBlurMode mode) {
    const int32_t n = std::abs(int32_t(coefficients.n));
    bool bytes = true;  // every weight a signed byte: only a lone weight of 128 is not
    for (int16_t c : coefficients.c) bytes &= c <= 127;
    return bytes && magnitudeSum(coefficients) <= 128 && (mode == MappedBlurMode::Dump || (n >= 1 && n <= 128));
}

int16_t mappedBlurDefaultNormalisation(int16_t magnitudeSum) { return magnitudeSum; }

template <class T>
Signature MappedBlurFilter<T>::signature() {
    Signature s{clipParam(), clipParam(), stringParam("kernel", "1 1 1 1 1 1 1 1 1"), stringParam("mode", "replace")};
    appendCommonParams(s);
    return s;
}

template <class T>
MappedBlurFilter<T>::MappedBlurFilter(const ParamValues& params) : PerPlaneFilter(params) {
    if (!readCoefficients3x3(params.get("kernel").text, &mappedBlurDefaultNormalisation, coefficients_)) {
        error = "px_mappedblur : unvalid kernel";
        return;
    }
    const std::string mode = params.get("mode").text;
    if (mode == "replace") {
        kernels = mappedBlurKernels<T>(MappedBlurMode::Replace, coefficients_);
    } else if (mode == "dump") {
        kernels = mappedBlurKernels<T>(MappedBlurMode::Dump, coefficients_);
    } else {
        error = "px_mappedblur : unvalid mode \"" + mode + "\" (use \"replace\" or \"dump\")";
    }
}

template <class T>
void MappedBlurFilter<T>::processPlane(int, const KernelQuery& q, const Plane& dst, const Plane& src1,
                                       const Plane& src2, const Plane&, int32_t width, int32_t height) {
    kernels.select(q)(dst.samples<T>(), dst.pitch, src1.samples<const T>(), src1.pitch, src2.samples<const T>(),
                      src2.pitch, &coefficients_, width, height, bits);
}

template class MappedBlurFilter<uint8_t>;
template class MappedBlurFilter<uint16_t>;

}  // namespace Pellix
