// px_expand and px_inpand in every mode, and px_inflate and px_deflate, per processor level on a
// 1920x1080 plane of bytes and of 10-bit samples ("expand_square/u16/avx2"). The coordinate mode
// runs the text of px_circle(2), thirteen offsets. The threshold is 40 at 8 bits, the same part of
// the range (160) at 10.
#include <string>

#include "bench_support.h"
#include "filters/morphology/coordinate_list.h"
#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"
#include "filters/morphology/shapes.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

const bool registered = [] {
    static BenchPlane src = makePlane(21, 4), dst = makePlane(22);
    static BenchPlane16 src16 = makePlane16(21, 4), dst16 = makePlane16(22);
    static const CoordinateList circle = parseCoordinateList(shapeText(Shape::Circle, 2, 2));
    auto runOver = [](MorphologyKernel<uint8_t> k) {
        k(dst.data(), dst.pitch, src.data(), src.pitch, 40, circle.offsets.data(), circle.count, src.width,
          src.height, 8);
    };
    auto runOver16 = [](MorphologyKernel<uint16_t> k) {
        k(dst16.samples(), dst16.pitch, src16.samples(), src16.pitch, 40 << (kDeepBits - 8), circle.offsets.data(),
          circle.count, kWidth, kHeight, kDeepBits);
    };
    auto both = [&](const std::string& name, auto kernelsOf) {
        registerKernelBenchmarks(name, kernelsOf(uint8_t()), runOver);
        registerKernelBenchmarks(name + "/u16", kernelsOf(uint16_t()), runOver16, kDeepPlaneBytes);
    };
    const std::pair<const char*, Neighbourhood> modes[] = {
        {"square", Neighbourhood::Square},       {"horizontal", Neighbourhood::Horizontal},
        {"vertical", Neighbourhood::Vertical},   {"both", Neighbourhood::Both},
        {"circle2", Neighbourhood::Coordinates},
    };
    for (const auto& [mode, neighbourhood] : modes) {
        const Neighbourhood n = neighbourhood;
        both(std::string("expand_") + mode, [n](auto t) { return expandKernels<decltype(t)>(n); });
        both(std::string("inpand_") + mode, [n](auto t) { return inpandKernels<decltype(t)>(n); });
    }
    both("inflate", [](auto t) { return inflateKernels<decltype(t)>(); });
    both("deflate", [](auto t) { return deflateKernels<decltype(t)>(); });
    return true;
}();

}  // namespace
