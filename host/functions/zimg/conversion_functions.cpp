/*
 * Turns script calls for resizing, chroma layout and depth into clips that run through zimg. A
 * handler copies the source's VideoInfo, changes the size or format in the copy, fills a
 * ZimgSettings from the arguments and passes both to makeZimgClip. The parameter strings in
 * registerConversions fix the index at which a handler finds each argument, so the two must change
 * together. The clip keeps the name pointer it is given for its messages, so that name must be a
 * string that outlives the clip, as the literals here do.
 */
#include "host/functions/zimg/conversion_functions.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>

#include "host/core/host_error.h"
#include "host/core/sources.h"
#include "host/functions/zimg/zimg_clip.h"

namespace PellixHost {

namespace {

using Filter = ZimgSettings::Filter;

// The closest ratio to `value` whose terms stay within `limit`, by its continued fraction.
std::pair<uint64_t, uint64_t> nearestRatio(double value, uint64_t limit) {
    // Starting from 0/1 and 1/0 lets the first step use the same recurrence as the rest. For 1.5
    // the whole parts are 1 and 2, which give 1/1 and then 3/2.
    uint64_t n0 = 0, d0 = 1, n1 = 1, d1 = 0;  // the convergents before the current one
    double x = value;
    for (int i = 0; i < 64; ++i) {
        const double whole = std::floor(x);
        // Tested before the cast, since converting a double too large for uint64_t is undefined.
        // With both factors within kLimit the products below also fit in 64 bits.
        if (whole > static_cast<double>(limit)) break;
        const uint64_t a = static_cast<uint64_t>(whole);
        const uint64_t n2 = a * n1 + n0, d2 = a * d1 + d0;
        if (n2 > limit || d2 > limit) break;
        n0 = n1, d0 = d1, n1 = n2, d1 = d2;
        // A remainder this small is zero or rounding noise; going on would divide by it.
        if (x - whole < 1e-12) break;
        x = 1 / (x - whole);
    }
    return {n1, d1 ? d1 : 1};
}

// The pixel aspect that keeps the picture's shape when `region` (in source samples) becomes the
// target's size, as FFmpeg's scalers set it; unknown stays unknown.
void keepDisplayAspect(VideoInfo& target, double regionWidth, double regionHeight) {
    if (!target.aspectNumerator || !target.aspectDenominator) return;
    constexpr uint64_t kLimit = 2147483647;
    const bool whole = regionWidth == std::floor(regionWidth) && regionHeight == std::floor(regionHeight);
    uint64_t n = 0, d = 0;
    // Exact in integers when the rectangle is whole: 640x360 with square pixels made 320x360 gives
    // 230400/115200, reduced to 2/1, pixels twice as wide.
    if (whole) {
        n = target.aspectNumerator * static_cast<uint64_t>(regionWidth) * static_cast<uint64_t>(target.height);
        d = target.aspectDenominator * static_cast<uint64_t>(regionHeight) * static_cast<uint64_t>(target.width);
        const uint64_t g = std::gcd(n, d);
        n /= g;
        d /= g;
    }
    // A fractional rectangle, or reduced terms too large for the limit, can only be approximated.
    if (!whole || n > kLimit || d > kLimit) {
        const double value = static_cast<double>(target.aspectNumerator) / target.aspectDenominator * regionWidth /
                             regionHeight * target.height / target.width;
        std::tie(n, d) = nearestRatio(value, kLimit);
    }
    // A ratio too small for the limit comes back as 0/1, which would read as unknown; the source's
    // aspect stays instead.
    if (!n) return;
    target.aspectNumerator = static_cast<unsigned>(n);
    target.aspectDenominator = static_cast<unsigned>(d);
}

double floatArg(const AVSValue& args, int index, double fallback) {
    return args[index].Defined() ? args[index].AsFloat() : fallback;
}

// The resizers' arguments: the target size at 1 and 2, the source rectangle from `region` on
// (src_left, src_top, src_width, src_height; a width or height of 0 or less counts from the
// right or bottom edge, as Crop's).
VideoInfo resizeTarget(const char* name, const VideoInfo& source, const AVSValue& args, int region, ZimgSettings& s) {
    VideoInfo target = source;
    target.width = args[1].AsInt();
    target.height = args[2].AsInt();
    checkFrameSize(name, target.width, target.height, target.format);
    const double left = floatArg(args, region, 0), top = floatArg(args, region + 1, 0);
    double width = floatArg(args, region + 2, 0), height = floatArg(args, region + 3, 0);
    // With a 640 wide source and left 10, a width of 0 becomes 630 and a width of -20 becomes 610,
    // ending 20 samples short of the right edge.
    if (width <= 0) width += source.width - left;
    if (height <= 0) height += source.height - top;
    // This has to come before the test for an empty rectangle: NaN compares false with 0 and would
    // pass it, and in ZimgSettings NaN stands for the whole picture.
    for (const double v : {left, top, width, height})
        if (!std::isfinite(v)) throw HostError(std::string(name) + ": the source rectangle must be finite");
    if (width <= 0 || height <= 0)
        throw HostError(std::string(name) + ": the source rectangle is empty (" + std::to_string(width) + " by " +
                        std::to_string(height) + " samples)");
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    // Needs the resolved width and height, not the arguments, which may be 0 or negative. A crop
    // without scaling, 320x180 taken to 320x180, leaves the aspect as it was.
    keepDisplayAspect(target, width, height);
    return target;
}

// The filter is a template argument because the callback's one user pointer already carries the
// function's name.
template <Filter F>
AVSValue resize(AVSValue args, void* name, IScriptEnvironment* env) {
    const char* tool = static_cast<const char*>(name);
    const PClip clip = args[0].AsClip();
    ZimgSettings s;
    s.filter = F;
    // The clip, width and height fill 0 to 2. BicubicResize has b and c at 3 and 4, which moves
    // the rectangle to 5.
    int region = 3;
    if constexpr (F == Filter::Bicubic) {
        s.paramA = floatArg(args, 3, 1.0 / 3);
        s.paramB = floatArg(args, 4, 1.0 / 3);
        // NaN in these fields selects zimg's own defaults, so it is refused here rather than
        // silently replaced.
        if (!std::isfinite(s.paramA) || !std::isfinite(s.paramB))
            throw HostError(std::string(tool) + ": b and c must be finite");
        region = 5;
    }
    if constexpr (F == Filter::Lanczos) {
        // taps follows the four rectangle arguments that start at 3, hence index 7.
        const int taps = args[7].Defined() ? args[7].AsInt() : 3;
        if (taps < 1 || taps > 100) throw HostError(std::string(tool) + ": taps must be 1 to 100, not " + std::to_string(taps));
        s.paramA = taps;
    }
    const VideoInfo target = resizeTarget(tool, clip->GetVideoInfo(), args, region, s);
    return AVSValue(makeZimgClip(tool, clip, target, s, env));
}

template <class T>
struct Named {
    const char* name;
    T value;
};

// The value `wanted` names in `table`; an unknown name fails the call listing the names.
template <class T, size_t N>
T lookUp(const char* tool, const char* argument, const std::string& wanted, const Named<T> (&table)[N]) {
    // Collects the names passed over, so it is complete exactly when no entry matched and the
    // message needs it. Matching is case-sensitive.
    std::string list;
    for (const Named<T>& entry : table) {
        if (wanted == entry.name) return entry.value;
        list += std::string(list.empty() ? "" : ", ") + "\"" + entry.name + "\"";
    }
    throw HostError(std::string(tool) + ": unknown " + argument + " \"" + wanted + "\" (use " + list + ")");
}

// Wider than the set of resize functions: spline16 and spline64 can be chosen for chroma only.
const Named<Filter> kChromaFilters[] = {{"point", Filter::Point},       {"bilinear", Filter::Bilinear},
                                        {"bicubic", Filter::Bicubic},   {"lanczos", Filter::Lanczos},
                                        {"spline16", Filter::Spline16}, {"spline36", Filter::Spline36},
                                        {"spline64", Filter::Spline64}};
const Named<ZimgSettings::Dither> kDithers[] = {{"none", ZimgSettings::Dither::None},
                                                {"ordered", ZimgSettings::Dither::Ordered},
                                                {"error_diffusion", ZimgSettings::Dither::ErrorDiffusion}};

// ConvertToYV12, YV16, YV24 and Y8: the layout of `Base` at the clip's depth.
template <ColorFormat Base>
AVSValue convertFormat(AVSValue args, void* name, IScriptEnvironment* env) {
    const char* tool = static_cast<const char*>(name);
    const PClip clip = args[0].AsClip();
    VideoInfo target = clip->GetVideoInfo();
    // Only the layout changes: a 10-bit clip given to ConvertToYV12 stays at 10 bits.
    target.format = withBits(Base, target.BitsPerComponent());
    ZimgSettings s;
    // ConvertToY8 is registered without this argument, so the array's size is tested before index
    // 1 is read. The lookup precedes the early return below, so a misspelt filter fails even when
    // there is nothing to convert.
    if (args.ArraySize() > 1 && args[1].Defined()) s.filter = lookUp(tool, "chromaresample", args[1].AsString(""), kChromaFilters);
    // Bicubic is b = c = 1/3 here as in BicubicResize (zimg's own default is b = 0, c = 1/2).
    if (s.filter == Filter::Bicubic) s.paramA = s.paramB = 1.0 / 3;
    if (target.format == clip->GetVideoInfo().format) return AVSValue(clip);
    // The size is the source's, but it now has to suit another chroma layout.
    checkFrameSize(tool, target.width, target.height, target.format);
    return AVSValue(makeZimgClip(tool, clip, target, s, env));
}

AVSValue convertBits(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    // The parameter string marks bits as optional, so a call without it gets this far.
    if (!args[1].Defined()) throw HostError("ConvertBits: bits is missing (ConvertBits(10), ConvertBits(8, dither=\"ordered\"))");
    const int bits = args[1].AsInt();
    if (bits < kMinSampleBits || bits > kMaxSampleBits)
        throw HostError("ConvertBits: bits must be " + std::to_string(kMinSampleBits) + " to " +
                        std::to_string(kMaxSampleBits) + ", not " + std::to_string(bits));
    ZimgSettings s;
    if (args[2].Defined()) s.dither = lookUp("ConvertBits", "dither", args[2].AsString(""), kDithers);
    VideoInfo target = clip->GetVideoInfo();
    // Nothing to convert, so the clip itself is returned; the dither name has been checked by
    // then.
    if (bits == target.BitsPerComponent()) return AVSValue(clip);
    target.format = withBits(target.format, bits);
    return AVSValue(makeZimgClip("ConvertBits", clip, target, s, env));
}

}  // namespace

// In the parameter strings c is a clip, i an int, f a float and s a string, and a name in brackets
// makes the argument optional. The const_cast only fits the name to the void* user data; the
// handlers read it and do not write it.
void registerConversions(Environment& env) {
    static const char* const kRegion = "[src_left]f[src_top]f[src_width]f[src_height]f";
    env.AddFunction("PointResize", (std::string("cii") + kRegion).c_str(), &resize<Filter::Point>,
                    const_cast<char*>("PointResize"));
    env.AddFunction("BilinearResize", (std::string("cii") + kRegion).c_str(), &resize<Filter::Bilinear>,
                    const_cast<char*>("BilinearResize"));
    env.AddFunction("BicubicResize", (std::string("cii[b]f[c]f") + kRegion).c_str(), &resize<Filter::Bicubic>,
                    const_cast<char*>("BicubicResize"));
    env.AddFunction("LanczosResize", (std::string("cii") + kRegion + "[taps]i").c_str(), &resize<Filter::Lanczos>,
                    const_cast<char*>("LanczosResize"));
    env.AddFunction("Spline36Resize", (std::string("cii") + kRegion).c_str(), &resize<Filter::Spline36>,
                    const_cast<char*>("Spline36Resize"));
    env.AddFunction("ConvertToYV12", "c[chromaresample]s", &convertFormat<ColorFormat::YV12>, const_cast<char*>("ConvertToYV12"));
    env.AddFunction("ConvertToYV16", "c[chromaresample]s", &convertFormat<ColorFormat::YV16>, const_cast<char*>("ConvertToYV16"));
    env.AddFunction("ConvertToYV24", "c[chromaresample]s", &convertFormat<ColorFormat::YV24>, const_cast<char*>("ConvertToYV24"));
    env.AddFunction("ConvertToY8", "c", &convertFormat<ColorFormat::Y8>, const_cast<char*>("ConvertToY8"));
    env.AddFunction("ConvertBits", "c[bits]i[dither]s", &convertBits, nullptr);
}

}  // namespace PellixHost
