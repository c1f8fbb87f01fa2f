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
    registerKernelFamily("fill", 0, [](KernelList& l, uint32_t) { addFillKernels(l); },
                          [](AnyKernel k, const KernelCase& c) {
                              kernelAs<FillKernel>(k)(c.dst.ptr, c.dst.pitch, c.width, c.height, byteSetting(c.seed));
                              return uint64_t(0);
                          });
    registerKernelFamily("copy", 1, [](KernelList& l, uint32_t) { addCopyKernels(l); },
                          [](AnyKernel k, const KernelCase& c) {
                              kernelAs<CopyKernel>(k)(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch, c.width,
                                                      c.height);
                              return uint64_t(0);
                          });
    registerKernelFamily("invert", 0, [](KernelList& l, uint32_t) { addInvertKernels(l); },
                          [](AnyKernel k, const KernelCase& c) {
                              kernelAs<InvertKernel>(k)(c.dst.ptr, c.dst.pitch, c.width, c.height);
                              return uint64_t(0);
                          });
    for (bool upper : {false, true})
        registerKernelFamily(upper ? "binarize_upper" : "binarize_lower", 0,
                              [upper](KernelList& l, uint32_t) { addBinarizeKernels(l, upper); },
                              [](AnyKernel k, const KernelCase& c) {
                                  kernelAs<BinarizeKernel>(k)(c.dst.ptr, c.dst.pitch, byteSetting(c.seed), c.width,
                                                              c.height);
                                  return uint64_t(0);
                              });
    registerKernelFamily("merge", 2, [](KernelList& l, uint32_t) { addMergeKernels(l); },
                          [](AnyKernel k, const KernelCase& c) {
                              kernelAs<MergeKernel>(k)(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch,
                                                       c.src[1].ptr, c.src[1].pitch, c.width, c.height);
                              return uint64_t(0);
                          });
    for (const char* mode : {"and", "andn", "or", "xor", "min", "max"})
        registerKernelFamily(std::string("logic_") + mode, 1,
                              [mode](KernelList& l, uint32_t) { addLogicKernels(l, mode); },
                              [](AnyKernel k, const KernelCase& c) {
                                  kernelAs<LogicKernel>(k)(c.dst.ptr, c.dst.pitch, c.src[0].ptr, c.src[0].pitch,
                                                           c.width, c.height);
                                  return uint64_t(0);
                              });
    return true;
}();

}  // namespace
}  // namespace PellixTest
