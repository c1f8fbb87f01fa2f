// px_expand and px_inpand in every mode, and px_inflate and px_deflate, per processor level on a
// 1920x1080 plane. The coordinate mode runs the text of px_circle(2), thirteen offsets.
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
    static const CoordinateList circle = parseCoordinateList(shapeText(Shape::Circle, 2, 2));
    auto runOver = [](MorphologyKernel<uint8_t> k) {
        k(dst.data(), dst.pitch, src.data(), src.pitch, 40, circle.offsets.data(),
                                      circle.count, src.width, src.height);
    };
    const std::pair<const char*, Neighbourhood> modes[] = {
        {"square", Neighbourhood::Square},       {"horizontal", Neighbourhood::Horizontal},
        {"vertical", Neighbourhood::Vertical},   {"both", Neighbourhood::Both},
        {"circle2", Neighbourhood::Coordinates},
    };
    for (const auto& [mode, neighbourhood] : modes) {
        registerKernelBenchmarks(std::string("expand_") + mode, expandKernels<uint8_t>(neighbourhood), runOver);
        registerKernelBenchmarks(std::string("inpand_") + mode, inpandKernels<uint8_t>(neighbourhood), runOver);
    }
    registerKernelBenchmarks("inflate", inflateKernels<uint8_t>(), runOver);
    registerKernelBenchmarks("deflate", deflateKernels<uint8_t>(), runOver);
    return true;
}();

}  // namespace
