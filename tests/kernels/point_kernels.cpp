// The point filters' kernel families at both sample types: fill, copy, invert, binarize, merge
// and the six logic operators, on bytes and on 16-bit samples of 9, 10, 12 and 16 bits.
#include "filters/point/binarize.h"
#include "filters/point/invert.h"
#include "filters/point/logic.h"
#include "filters/point/merge.h"
#include "framework/copy_fill.h"
#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

using namespace Pellix;

// Registers the point operations' families for one sample type. Each add call pairs a builder,
// which returns the kernels to compare, with a caller that spreads a KernelCase over that kernel's
// own argument list. The static initialiser at the end runs this for bytes and for 16-bit samples.
template <class T>
void registerPointFamilies() {
    const bool deep = sizeof(T) == 2;
    const std::string suffix = deep ? "_u16" : "";
    // The sources number must cover every c.src index the caller reads: 2 for merge, which uses
    // src[0] and src[1]. Byte families keep the depths kernelFamily gave them.
    auto add = [&](const std::string& name, int sources, auto build, auto call) {
        KernelFamily f = kernelFamily(name + suffix, sources, build, call);
        if (deep) f.depths = kDeepDepths;
        registerKernelFamily(std::move(f));
    };
    add("fill", 0, [](uint32_t) { return fillKernelsOf<T>(); },
        [](FillKernel<T> k, const KernelCase& c) {
            k(c.dst.as<T>(), c.dst.pitch, c.width, c.height, sampleSetting(c.seed, 0, c.bits));
            return 0;
        });
    add("copy", 1, [](uint32_t) { return copyKernelsOf<T>(); },
        [](CopyKernel<T> k, const KernelCase& c) {
            k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, c.width, c.height);
            return 0;
        });
    // With no source plane, the kernel's input is what the destination already holds, as for
    // binarize below.
    add("invert", 0, [](uint32_t) { return invertKernels<T>(); },
        [](InvertKernel<T> k, const KernelCase& c) {
            k(c.dst.as<T>(), c.dst.pitch, c.width, c.height, c.bits);
            return 0;
        });
    for (bool upper : {false, true})
        add(upper ? "binarize_upper" : "binarize_lower", 0, [upper](uint32_t) { return binarizeKernels<T>(upper); },
            [](BinarizeKernel<T> k, const KernelCase& c) {
                k(c.dst.as<T>(), c.dst.pitch, sampleSetting(c.seed, 0, c.bits), c.width, c.height, c.bits);
                return 0;
            });
    add("merge", 2, [](uint32_t) { return mergeKernels<T>(); },
        [](MergeKernel<T> k, const KernelCase& c) {
            k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, c.src[1].as<const T>(),
              c.src[1].pitch, c.width, c.height, c.bits);
            return 0;
        });
    // The same index picks the kernels and the name, so kLogicModes must keep the order
    // logicKernels numbers its modes in. It is captured by value because the builder outlives the
    // loop.
    for (int mode = 0; mode < 6; ++mode)
        add(std::string("logic_") + kLogicModes[mode], 1, [mode](uint32_t) { return logicKernels<T>(mode); },
            [](LogicKernel<T> k, const KernelCase& c) {
                k(c.dst.as<T>(), c.dst.pitch, c.src[0].as<const T>(), c.src[0].pitch, c.width, c.height);
                return 0;
            });
}

// Initialising this constant does the registering, before main starts; the suffix keeps the two
// sets of names apart.
const bool registered = [] {
    registerPointFamilies<uint8_t>();
    registerPointFamilies<uint16_t>();
    return true;
}();

}  // namespace
}  // namespace PellixTest
