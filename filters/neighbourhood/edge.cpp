#include "filters/neighbourhood/edge.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "filters/neighbourhood/two_thresholds.h"
#include "framework/debug_log.h"
#include "framework/window3x3.h"

namespace Pellix {

namespace {

// The magnitude of each detector from the window q (row order, q[4] the sample itself).
struct SobelMagnitude {
    int32_t operator()(const uint8_t* q) const { return std::abs(q[5] - q[3] + q[7] - q[1]) / 2; }
};
struct RobertsMagnitude {
    int32_t operator()(const uint8_t* q) const { return std::abs(2 * q[4] - q[5] - q[7]) / 2; }
};
struct LaplaceMagnitude {
    int32_t operator()(const uint8_t* q) const {
        const int32_t around = q[0] + q[1] + q[2] + q[3] + q[5] + q[6] + q[7] + q[8];
        return std::abs(8 * q[4] - around) / 8;
    }
};
// Written out rather than looped: GCC then keeps the window in registers, twice as fast.
struct CustomMagnitude {
    const Coefficients3x3& k;
    int32_t operator()(const uint8_t* q) const {
        const int16_t* c = k.c;
        const int32_t sum = c[0] * q[0] + c[1] * q[1] + c[2] * q[2] + c[3] * q[3] + c[4] * q[4] + c[5] * q[5] +
                            c[6] * q[6] + c[7] * q[7] + c[8] * q[8];
        return std::abs(sum / k.n);
    }
};

template <EdgeDetector D>
auto magnitudeOf([[maybe_unused]] const Coefficients3x3* k) {
    if constexpr (D == EdgeDetector::Sobel) return SobelMagnitude{};
    else if constexpr (D == EdgeDetector::Roberts) return RobertsMagnitude{};
    else if constexpr (D == EdgeDetector::Laplace) return LaplaceMagnitude{};
    else return CustomMagnitude{*k};
}

}  // namespace

template <EdgeDetector D>
void edge_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const Coefficients3x3* k,
            int32_t t1, int32_t t2, int32_t width, int32_t height) {
    const auto magnitude = magnitudeOf<D>(k);
    forEachWindow3x3(dst, dstPitch, src, srcPitch, width, height,
                     [&](const uint8_t* q, int32_t, int32_t) { return twoThresholds(magnitude(q), t1, t2); });
}

template void edge_c<EdgeDetector::Sobel>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                          int32_t, int32_t, int32_t, int32_t);
template void edge_c<EdgeDetector::Roberts>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                            int32_t, int32_t, int32_t, int32_t);
template void edge_c<EdgeDetector::Laplace>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                            int32_t, int32_t, int32_t, int32_t);
template void edge_c<EdgeDetector::Custom>(uint8_t*, int32_t, const uint8_t*, int32_t, const Coefficients3x3*,
                                           int32_t, int32_t, int32_t, int32_t);

bool customVectorIsExact(const Coefficients3x3& coefficients) { return magnitudeSum(coefficients) * 255 <= 32767; }

bool customMmxIsExact(const Coefficients3x3& coefficients) {
    const int16_t n = coefficients.n;
    const bool shiftable = n >= 1 && n <= 64 && (n & (n - 1)) == 0;
    return shiftable && customVectorIsExact(coefficients);
}

namespace {
const EdgeVariantSet kEdgePlain = {0,
                                   0,
                                   0,
                                   {{&edge_c<EdgeDetector::Sobel>, &edge_c<EdgeDetector::Roberts>,
                                     &edge_c<EdgeDetector::Laplace>, &edge_c<EdgeDetector::Custom>}},
                                   {}};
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

Signature EdgeFilter::signature() {
    Signature s{clipParam(),          stringParam("mode", "sobel"), intParam("thY1", 10),
                intParam("thY2", 10), intParam("thC1", 10),         intParam("thC2", 10)};
    appendCommonParams(s);
    return s;
}

EdgeFilter::EdgeFilter(const ParamValues& params)
    : PerPlaneFilter(params),
      thY1(std::clamp(params.get("thY1").intValue, 0, 255)),
      thY2(std::clamp(params.get("thY2").intValue, 0, 255)),
      thC1(std::clamp(params.get("thC1").intValue, 0, 255)),
      thC2(std::clamp(params.get("thC2").intValue, 0, 255)) {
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
            kernels = edgeKernels<uint8_t>(b.detector, coefficients_);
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
    kernels = edgeKernels<uint8_t>(EdgeDetector::Custom, coefficients_);
}

void EdgeFilter::processPlane(int plane, const KernelQuery& q, const Plane& dst, const Plane& src1, const Plane&,
                              const Plane&, int32_t width, int32_t height) {
    const bool luma = plane == 0;
    kernels.select(q)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, &coefficients_, luma ? thY1 : thC1,
                      luma ? thY2 : thC2, width, height);
}

}  // namespace Pellix
