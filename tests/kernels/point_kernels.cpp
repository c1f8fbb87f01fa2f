// The point filters' kernel families: fill, copy, invert, binarize, merge and the six logic
// operators.
#include "filters/point/binarize.h"
#include "filters/point/invert.h"
#include "filters/point/logic.h"
#include "filters/point/merge.h"
#include "framework/copy_fill.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

const bool registered = [] {
    registerKernelFamily("fill", 0, [](uint32_t) { return fillKernelsOf<uint8_t>(); },
                         [](FillKernel<uint8_t> k, const KernelCase& c) {
                             k(c.dst.ptr, c.dst.pitch, c.width, c.height, byteSetting(c.seed));
                             return 0;
                         });
    registerKernelFamily("copy", 1, [](uint32_t) { return copyKernelsOf<uint8_t>(); },
                         [](CopyKernel<uint8_t> k, const KernelCase& c) {
                             k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.width, c.height);
                             return 0;
                         });
    registerKernelFamily("invert", 0, [](uint32_t) { return invertKernels<uint8_t>(); },
                         [](InvertKernel<uint8_t> k, const KernelCase& c) {
                             k(c.dst.ptr, c.dst.pitch, c.width, c.height, 8);
                             return 0;
                         });
    for (bool upper : {false, true})
        registerKernelFamily(upper ? "binarize_upper" : "binarize_lower", 0,
                             [upper](uint32_t) { return binarizeKernels<uint8_t>(upper); },
                             [](BinarizeKernel<uint8_t> k, const KernelCase& c) {
                                 k(c.dst.ptr, c.dst.pitch, byteSetting(c.seed), c.width, c.height, 8);
                                 return 0;
                             });
    registerKernelFamily("merge", 2, [](uint32_t) { return mergeKernels<uint8_t>(); },
                         [](MergeKernel<uint8_t> k, const KernelCase& c) {
                             k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.src[1].ptr, c.src[1].pitch,
                               c.width, c.height, 8);
                             return 0;
                         });
    for (int mode = 0; mode < 6; ++mode)
        registerKernelFamily(std::string("logic_") + kLogicModes[mode], 1,
                             [mode](uint32_t) { return logicKernels<uint8_t>(mode); },
                             [](LogicKernel<uint8_t> k, const KernelCase& c) {
                                 k(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.width, c.height);
                                 return 0;
                             });
    return true;
}();

}  // namespace
}  // namespace PellixTest
