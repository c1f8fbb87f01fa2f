#include "filters/neighbourhood/edge.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "filters/neighbourhood/two_thresholds.h"
#include "framework/debug_log.h"
#include "framework/window3x3.h"

namespace Pellix {

namespace {

// The magnitude of each detector from the window q (row order, q[4] the sample itself). The
// built-in detectors' sums stay within 8 times the largest sample, so 32 bits hold them.
template <class T>
struct SobelMagnitude {
    int32_t operator()(const T* q) const { return std::abs(q[5] - q[3] + q[7] - q[1]) / 2; }
};
template <class T>
struct RobertsMagnitude {
    int32_t operator()(const T* q) const { return std::abs(2 * q[4] - q[5] - q[7]) / 2; }
};
template <class T>
struct LaplaceMagnitude {
    int32_t operator()(const T* q) const {
        const int32_t around = q[0] + q[1] + q[2] + q[3] + q[5] + q[6] + q[7] + q[8];
        return std::abs(8 * q[4] - around) / 8;
    }
};
// Written out rather than looped: GCC then keeps the window in registers, twice as fast. Bytes
// keep every sum within 32 bits; 16-bit samples need 64 (nine products of up to 2^15 * 2^16).
// A magnitude above the largest sample is max + 1 from the thresholds' point of view (above
// either of them), which keeps it in 32 bits.
template <class T>
struct CustomMagnitude {
    const Coefficients3x3& k;
    int32_t beyond;  // max + 1
    int32_t operator()(const T* q) const {
        using Sum = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
        const int16_t* c = k.c;
        const Sum sum = Sum{c[0]} * q[0] + Sum{c[1]} * q[1] + Sum{c[2]} * q[2] + Sum{c[3]} * q[3] +
                        Sum{c[4]} * q[4] + Sum{c[5]} * q[5] + Sum{c[6]} * q[6] + Sum{c[7]} * q[7] +
                        Sum{c[8]} * q[8];
        const Sum v = sum / k.n;
        return static_cast<int32_t>(std::min<Sum>(v < 0 ? -v : v, beyond));
    }
};

template <class T, EdgeDetector D>
auto magnitudeOf([[maybe_unused]] const Coefficients3x3* k, [[maybe_unused]] int32_t max) {
    if constexpr (D == EdgeDetector::Sobel) return SobelMagnitude<T>{};
    else if constexpr (D == EdgeDetector::Roberts) return RobertsMagnitude<T>{};
    else if constexpr (D == EdgeDetector::Laplace) return LaplaceMagnitude<T>{};
    else return CustomMagnitude<T>{*k, max + 1};
}

}  // namespace

template <class T, EdgeDetector D>
void edge_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, const Coefficients3x3* k, int32_t t1,
            int32_t t2, int32_t width, int32_t height, int32_t bits) {
    const int32_t max = sampleMax(bits);
    const auto magnitude = magnitudeOf<T, D>(k, max);
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height,
                     [&](const T* q, int32_t, int32_t) { return twoThresholds(magnitude(q), t1, t2, max); });
}

bool customVectorIsExact(const Coefficients3x3& coefficients) { return magnitudeSum(coefficients) * 255 <= 32767; }

bool customMmxIsExact(const Coefficients3x3& coefficients) {
    const int16_t n = coefficients.n;
    const bool shiftable = n >= 1 && n <= 64 && (n & (n - 1)) == 0;
    return shiftable && customVectorIsExact(coefficients);
}

namespace {
// Instantiates every plain form (the vector kernels call them for what they leave).
template <class T>
constexpr EdgeKernels<T> plainEdgeKernels() {
    return {{&edge_c<T, EdgeDetector::Sobel>, &edge_c<T, EdgeDetector::Roberts>, &edge_c<T, EdgeDetector::Laplace>,
             &edge_c<T, EdgeDetector::Custom>}};
}
const EdgeVariantSet kEdgePlain = {0, 0, 0, plainEdgeKernels<uint8_t>(), plainEdgeKernels<uint16_t>()};
const EdgeVariantSet* const kSets[] = {&kEdgePlain,
#if PELLIX_X86
                                       &kEdgeMmx,   &kEdgeSse2, &kEdgeAvx2, &kEdgeAvx512
#endif
};
}  // namespace

const VariantTable<EdgeKernels> kEdgeVariants = variantTable(kSets);

int16_t edgeDefaultNormalisation(int16_t magnitudeSum) {
    for (int16_t power = 1; power <= 128; power = static_cast<int16_t>(power * 2))
        if (power > magnitudeSum) return power;
    return magnitudeSum;
}

template <class T>
Signature EdgeFilter<T>::signature() {
    Signature s{clipParam(),             stringParam("mode", "sobel"), sampleParam("thY1", 10),
                sampleParam("thY2", 10), sampleParam("thC1", 10),      sampleParam("thC2", 10)};
    appendCommonParams(s);
    return s;
}

// The thresholds are read in the clip's range and clamped to it; their default 10 is 10 * 2^(bits-8).
template <class T>
EdgeFilter<T>::EdgeFilter(const ParamValues& params)
    : PerPlaneFilter(params),
      thY1(std::clamp(params.get("thY1").intValue, 0, sampleMax(params.bits))),
      thY2(std::clamp(params.get("thY2").intValue, 0, sampleMax(params.bits))),
      thC1(std::clamp(params.get("thC1").intValue, 0, sampleMax(params.bits))),
      thC2(std::clamp(params.get("thC2").intValue, 0, sampleMax(params.bits))) {
    const std::string mode = params.get("mode").text;
    struct BuiltIn {
        const char* name;
        EdgeDetector detector;
    };
    static const BuiltIn builtIn[] = {
        {"sobel", EdgeDetector::Sobel}, {"roberts", EdgeDetector::Roberts}, {"laplace", EdgeDetector::Laplace}};
    for (const BuiltIn& b : builtIn) {
        if (mode == b.name) {
            debugLog(2, "Edge : using %s detector", b.name);
            kernels = edgeKernels<T>(b.detector, coefficients_);
            return;
        }
    }

    debugLog(2, "Edge : using custom detector");
    if (!readCoefficients3x3(mode, &edgeDefaultNormalisation, coefficients_)) {
        error = "Edge : unvalid custom detector";
        return;
    }
    const int16_t* c = coefficients_.c;
    debugLog(2, "Edge : %3i %3i %3i\n       %3i %3i %3i\n       %3i %3i %3i\nnormalize: %3i", c[0], c[1], c[2], c[3],
             c[4], c[5], c[6], c[7], c[8], coefficients_.n);
    kernels = edgeKernels<T>(EdgeDetector::Custom, coefficients_);
}

template <class T>
void EdgeFilter<T>::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane& src1, const Plane&,
                                 const Plane&, int32_t width, int32_t height) {
    const bool luma = plane == 0;
    kernels.select(q)(dst.samples<T>(), dst.pitch, src1.samples<const T>(), src1.pitch, &coefficients_,
                      luma ? thY1 : thC1, luma ? thY2 : thC2, width, height, bits);
}

template class EdgeFilter<uint8_t>;
template class EdgeFilter<uint16_t>;

}  // namespace Pellix
