// px_edge per detector and processor level, and px_mappedblur per mode, on a 1920x1080 plane.
#include "bench_support.h"
#include "filters/neighbourhood/edge.h"
#include "filters/neighbourhood/mapped_blur.h"

namespace {

using namespace Pellix;
using namespace PellixBench;

const bool registered = [] {
    static BenchPlane src = makePlane(21), map = makePlane(22), dst = makePlane(23);
    struct Detector {
        const char* name;
        EdgeDetector detector;
        const char* kernel;  // custom detectors only
    };
    static const Detector detectors[] = {
        {"edge/sobel", EdgeDetector::Sobel, nullptr},
        {"edge/roberts", EdgeDetector::Roberts, nullptr},
        {"edge/laplace", EdgeDetector::Laplace, nullptr},
        {"edge/custom-n16", EdgeDetector::Custom, "1 2 1 0 0 0 -1 -2 -1"},
        {"edge/custom-n3", EdgeDetector::Custom, "1 2 1 0 0 0 -1 -2 -1 3"},
    };
    static Coefficients3x3 blocks[std::size(detectors)];
    for (size_t i = 0; i < std::size(detectors); ++i) {
        if (detectors[i].kernel) readCoefficients3x3(detectors[i].kernel, &edgeDefaultNormalisation, blocks[i]);
        const Coefficients3x3* block = &blocks[i];
        registerKernelBenchmarks(detectors[i].name, edgeKernels<uint8_t>(detectors[i].detector, blocks[i]),
                                 [block](auto k) {
            k(dst.data(), dst.pitch, src.data(), src.pitch, block, 20, 60, src.width,
                                    src.height);
        });
    }

    static Coefficients3x3 box;
    readCoefficients3x3("1 1 1 1 1 1 1 1 1", &mappedBlurDefaultNormalisation, box);
    for (auto [name, mode] : {std::pair{"mappedblur/replace", MappedBlurMode::Replace},
                              std::pair{"mappedblur/dump", MappedBlurMode::Dump}})
        registerKernelBenchmarks(name, mappedBlurKernels<uint8_t>(mode, box), [](auto k) {
            k(dst.data(), dst.pitch, src.data(), src.pitch, map.data(), map.pitch, &box,
                                          src.width, src.height);
        });
    return true;
}();

}  // namespace
