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
    auto runOver = [](AnyKernel k) {
        kernelAs<MorphologyKernel>(k)(dst.data(), dst.pitch, src.data(), src.pitch, 40, circle.offsets.data(),
                                      circle.count, src.width, src.height);
    };
    const std::pair<const char*, Neighbourhood> modes[] = {
        {"square", Neighbourhood::Square},       {"horizontal", Neighbourhood::Horizontal},
        {"vertical", Neighbourhood::Vertical},   {"both", Neighbourhood::Both},
        {"circle2", Neighbourhood::Coordinates},
    };
    static KernelList lists[12];
    int next = 0;
    for (const auto& [mode, neighbourhood] : modes) {
        KernelList& expand = lists[next++];
        KernelList& inpand = lists[next++];
        addExpandKernels(expand, neighbourhood);
        addInpandKernels(inpand, neighbourhood);
        registerKernelBenchmarks(std::string("expand_") + mode, expand, runOver);
        registerKernelBenchmarks(std::string("inpand_") + mode, inpand, runOver);
    }
    addInflateKernels(lists[next]);
    registerKernelBenchmarks("inflate", lists[next++], runOver);
    addDeflateKernels(lists[next]);
    registerKernelBenchmarks("deflate", lists[next++], runOver);
    return true;
}();

}  // namespace
