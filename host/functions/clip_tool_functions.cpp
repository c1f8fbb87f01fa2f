/*
 * Connects script calls to the clip tools. The adapters unpack the bound argument array, call the
 * matching make function and wrap the resulting clip in an AVSValue; registerClipTools ties them
 * to their script names and parameter strings. An adapter reads its arguments by position, so a
 * parameter string and the indexes in its adapter have to change together. Range checks are mostly
 * left to the make functions, apart from the border colours and the missing rate numerator, which
 * are caught here.
 */
#include "host/functions/clip_tool_functions.h"

#include <string>
#include <vector>

#include "host/functions/crop_borders.h"
#include "host/functions/frame_selection.h"
#include "host/core/host_error.h"
#include "host/functions/planes.h"
#ifdef PELLIX_HAVE_ZIMG
#include "host/functions/zimg/conversion_functions.h"
#endif

namespace PellixHost {

namespace {

// Gives the fallback both when the array is too short and when the value there is not an integer,
// which covers an optional argument left undefined.
int intArg(const AVSValue& args, int index, int fallback) {
    return args.ArraySize() > index && args[index].IsInt() ? args[index].AsInt() : fallback;
}

AVSValue crop(AVSValue args, void*, IScriptEnvironment*) {
    // An omitted width or height becomes 0, which makeCrop counts from the far edge: with only
    // left = 8 given, 8 columns go from the left and the rest stays.
    return AVSValue(makeCrop(args[0].AsClip(), intArg(args, 1, 0), intArg(args, 2, 0), intArg(args, 3, 0), intArg(args, 4, 0)));
}

AVSValue addBorders(AVSValue args, void*, IScriptEnvironment*) {
    const PClip clip = args[0].AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    const bool rgb = args[5].Defined(), yuv = args[6].Defined();
    if (rgb && yuv) throw HostError("AddBorders: give color or color_yuv, not both");
    for (const int i : {5, 6})
        if (args[i].Defined() && (args[i].AsInt() < 0 || args[i].AsInt() > 0xFFFFFF))
            throw HostError(std::string("AddBorders: ") + (i == 5 ? "color" : "color_yuv") +
                            " must be 0 to $FFFFFF, not " + std::to_string(args[i].AsInt()));
    // With neither colour given, RGB 0 is converted like a given one, so black follows the clip's
    // range: luma 16 on an 8-bit limited clip, 0 on a full-range one.
    const BorderColour colour = yuv ? borderColourOfYuv(static_cast<unsigned>(args[6].AsInt()), vi)
                                    : borderColourOfRgb(static_cast<unsigned>(intArg(args, 5, 0)), vi);
    return AVSValue(makeAddBorders(clip, intArg(args, 1, 0), intArg(args, 2, 0), intArg(args, 3, 0), intArg(args, 4, 0), colour));
}

AVSValue trim(AVSValue args, void*, IScriptEnvironment*) {
    return AVSValue(makeTrim(args[0].AsClip(), intArg(args, 1, 0), intArg(args, 2, 0)));
}

// A parameter of one or more values ("c+", "i+") arrives as one array in its place.
AVSValue splice(AVSValue args, void*, IScriptEnvironment*) {
    std::vector<PClip> clips;
    for (int i = 0; i < args[0].ArraySize(); ++i) clips.push_back(args[0][i].AsClip());
    return AVSValue(makeSplice(clips));
}

AVSValue selectEvery(AVSValue args, void*, IScriptEnvironment*) {
    std::vector<int> offsets;
    for (int i = 0; i < args[2].ArraySize(); ++i) offsets.push_back(args[2][i].AsInt());
    return AVSValue(makeSelectEvery(args[0].AsClip(), args[1].AsInt(), offsets));
}

AVSValue reverse(AVSValue args, void*, IScriptEnvironment*) { return AVSValue(makeReverse(args[0].AsClip())); }

AVSValue assumeFps(AVSValue args, void*, IScriptEnvironment*) {
    // The numerator is a bracketed parameter and can be left out, but it has no sensible fallback;
    // the denominator has one, 1.
    if (!args[1].Defined()) throw HostError("AssumeFPS: the numerator of the rate is missing (AssumeFPS(30000, 1001))");
    return AVSValue(makeAssumeFps(args[0].AsClip(), args[1].AsInt(), intArg(args, 2, 1)));
}

// The plane is a template argument so that the three script names get function pointers of their
// own. It also indexes `names`, whose order must match the PLANAR_ constants.
template <int Plane>
AVSValue extractPlane(AVSValue args, void*, IScriptEnvironment*) {
    static const char* const names[] = {"ExtractY", "ExtractU", "ExtractV"};
    return AVSValue(makeExtractPlane(names[Plane], args[0].AsClip(), Plane));
}

AVSValue combinePlanes(AVSValue args, void*, IScriptEnvironment*) {
    return AVSValue(makeCombinePlanes(args[0].AsClip(), args[1].AsClip(), args[2].AsClip()));
}

}  // namespace

void registerClipTools(Environment& env) {
    env.AddFunction("Crop", "c[left]i[top]i[width]i[height]i", &crop, nullptr);
    env.AddFunction("AddBorders", "c[left]i[top]i[right]i[bottom]i[color]i[color_yuv]i", &addBorders, nullptr);
    env.AddFunction("Trim", "c[first]i[last]i", &trim, nullptr);
    env.AddFunction("Splice", "c+", &splice, nullptr);
    env.AddFunction("SelectEvery", "cii+", &selectEvery, nullptr);
    env.AddFunction("Reverse", "c", &reverse, nullptr);
    env.AddFunction("AssumeFPS", "c[numerator]i[denominator]i", &assumeFps, nullptr);
    env.AddFunction("ExtractY", "c", &extractPlane<PLANAR_Y>, nullptr);
    env.AddFunction("ExtractU", "c", &extractPlane<PLANAR_U>, nullptr);
    env.AddFunction("ExtractV", "c", &extractPlane<PLANAR_V>, nullptr);
    env.AddFunction("CombinePlanes", "ccc", &combinePlanes, nullptr);
#ifdef PELLIX_HAVE_ZIMG
    registerConversions(env);
#endif
}

}  // namespace PellixHost
