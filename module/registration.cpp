// The module's entry point: registers every script function with the host, in a fixed order.
#include "filters/expr/expr.h"
#include "filters/lut/px_polish.h"
#include "filters/lut/lut.h"
#include "filters/lut/lutxy.h"
#include "filters/morphology/expand.h"
#include "filters/morphology/inflate.h"
#include "filters/morphology/shapes.h"
#include "filters/neighbourhood/convolution.h"
#include "filters/neighbourhood/edge.h"
#include "filters/neighbourhood/hysteresis.h"
#include "filters/neighbourhood/mapped_blur.h"
#include "filters/neighbourhood/motion.h"
#include "filters/point/binarize.h"
#include "filters/point/invert.h"
#include "filters/point/logic.h"
#include "filters/point/merge.h"
#include "framework/debug_log.h"
#include "framework/filter_clip.h"
#include "framework/host_features.h"
#include "framework/params.h"
#include "framework/warnings.h"
#include "interface/plugin_interface.h"

namespace Pellix {
namespace {

// The signature is kept as a function pointer, not as text, so that kFilters can be built from
// constant data; AvisynthPluginInit2 calls it and renders the parameter string while registering.
struct FilterRegistration {
    const char* name;
    Signature (*signature)();
    ApplyFunc create;
};

// A filter of 8-bit clips, or (a template over the sample type) of every depth.
template <class F>
constexpr FilterRegistration filterEntry() {
    // The table holds addresses only: nothing of F is run or created here, apart from reading its
    // name pointer.
    return {F::name, &F::signature, &createFilter<F>};
}
template <template <class> class F>
constexpr FilterRegistration filterEntry() {
    // Name and signature come from the 8-bit instance and stand for every depth, so neither may
    // depend on the sample type. createFilter gets the template itself, not one instance of it.
    return {F<uint8_t>::name, &F<uint8_t>::signature, &createFilter<F>};
}

struct StringFunctionRegistration {
    const char* name;
    const char* params;
    ApplyFunc apply;
};

// Filters first, then the string functions, each in this order.
const FilterRegistration kFilters[] = {
    filterEntry<BinarizeFilter>(),
    filterEntry<InvertFilter>(),
    filterEntry<LogicFilter>(),
    filterEntry<MergeFilter>(),
    filterEntry<ConvolutionFilter>(),
    filterEntry<LutFilter>(),
    filterEntry<LutxyFilter>(),
    {ExprFilter::name, &ExprFilter::signature, &createExpr},
    filterEntry<EdgeFilter>(),
    filterEntry<MotionFilter>(),
    filterEntry<HysteresisFilter>(),
    filterEntry<ExpandFilter>(),
    filterEntry<InpandFilter>(),
    filterEntry<InflateFilter>(),
    filterEntry<DeflateFilter>(),
    filterEntry<MappedBlurFilter>(),
};

// These parameter strings are written by hand in the host's notation: "[radius]i" is one optional
// integer that a script may pass by position or by name.
const StringFunctionRegistration kStringFunctions[] = {
    {"px_losange", "[hor_radius]i[ver_radius]i", &px_losange},
    {"px_rectangle", "[hor_radius]i[ver_radius]i", &px_rectangle},
    {"px_ellipse", "[hor_radius]i[ver_radius]i", &px_ellipse},
    {"px_square", "[radius]i", &px_square},
    {"px_circle", "[radius]i", &px_circle},
    {"px_diamond", "[radius]i", &px_diamond},
    {kPolishName, kPolishParams, &applyPolish},
};

}  // namespace
}  // namespace Pellix

// The host finds this function by its exact exported name, hence the C linkage and the default
// visibility.
extern "C" __attribute__((visibility("default"))) const char* PX_STDCALL AvisynthPluginInit2(IScriptEnvironment* env) {
    using namespace Pellix;
    // The three connections are made before the first AddFunction call, so they are in place
    // before any function is registered.
    connectTraceSink();
    connectHostFeatures();
    connectWarningSink();
    for (const FilterRegistration& f : kFilters) {
        // A named string keeps the rendered text alive until AddFunction has returned.
        const std::string params = renderSignature(f.signature());
        env->AddFunction(f.name, params.c_str(), f.create, nullptr);
    }
    for (const StringFunctionRegistration& s : kStringFunctions)
        env->AddFunction(s.name, s.params, s.apply, nullptr);
    // A string literal has static storage, so the pointer stays valid after the return.
    return "Pellix: a set of tools to work with masks";
}
