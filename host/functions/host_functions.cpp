/*
 * Turns script calls into clips. registerHostFunctions gives the environment a name, a parameter
 * string and a callback for the functions here, with the SourceRegistry as their user data, and
 * leaves the clip tools to registerClipTools. A callback reads its arguments by position, checks
 * them and calls a maker. VideoSource, TestClip and BlankClip go through the registry's shared()
 * with a key spelling out their settings, so the key has to cover whatever changes the picture.
 * The stacking callbacks ignore the registry and build a new clip on each call.
 */
#include "host/functions/host_functions.h"

#include "host/functions/clip_tool_functions.h"
#include "host/core/host_error.h"
#include "host/core/sources.h"
#include "host/functions/stack.h"
#include "host/core/stream_metadata.h"
#include "host/functions/test_clip.h"
#ifdef PELLIX_HAVE_FFMPEG
#include "host/io/video/video_source.h"
#endif

namespace PellixHost {

namespace {

// The pointer is the &registry passed to AddFunction, so the registry has to outlive the functions
// registered with it.
SourceRegistry& registryOf(void* userData) { return *static_cast<SourceRegistry*>(userData); }

// An argument that is absent or not an integer gives the fallback, so passing a settings field as
// its own fallback keeps that struct's default.
int intArg(const AVSValue& args, int index, int fallback) {
    return args.ArraySize() > index && args[index].IsInt() ? args[index].AsInt() : fallback;
}

// The layout of format= at the depth of bits= (4:2:0 and 8 bits when they are not given).
ColorFormat formatArg(const char* what, const AVSValue& args, int formatIndex, int bitsIndex) {
    const ColorFormat layout = args.ArraySize() > formatIndex && args[formatIndex].IsString()
                                   ? parseFormatName(what, args[formatIndex].AsString(""))
                                   : ColorFormat::YV12;
    // Without bits= the depth is 8, whatever format= says.
    return withBits(layout, checkSampleBits(what, intArg(args, bitsIndex, 8)));
}

// "420 10-bit": the format in a source's key.
std::string formatKey(ColorFormat format) {
    return std::string(formatName(format)) + " " + std::to_string(bitsPerSample(format));
}

AVSValue y4mSource(AVSValue args, void* userData, IScriptEnvironment*) {
    return AVSValue(registryOf(userData).y4m(args[0].AsString("")));
}

#ifdef PELLIX_HAVE_FFMPEG
AVSValue videoSource(AVSValue args, void* userData, IScriptEnvironment* env) {
    SourceRegistry& registry = registryOf(userData);
    const std::string path = args[0].AsString("");
    VideoSourceOptions o;
    // The numbers are positions in the parameter string of registerHostFunctions: track is 1,
    // format 2, threads 3, bits 4, damaged 5.
    o.track = intArg(args, 1, -1);
    o.format = args.ArraySize() > 2 ? args[2].AsString("") : "";
    o.threads = intArg(args, 3, 0);
    // Left out, bits becomes 0 and skips checkSampleBits, unlike formatArg, which falls back to 8.
    o.bits = args.ArraySize() > 4 && args[4].IsInt() ? checkSampleBits("VideoSource", args[4].AsInt()) : 0;
    const std::string damaged = args.ArraySize() > 5 ? args[5].AsString("error") : "error";
    if (damaged != "error" && damaged != "conceal")
        throw HostError("VideoSource: '" + path + "': damaged must be \"error\" or \"conceal\", not \"" + damaged + "\"");
    o.conceal = damaged == "conceal";
    o.cacheFrames = registry.cacheFrames();
    // Calls that differ in any script option get different keys; cacheFrames is left out, as it
    // comes from the registry and not from the script.
    const std::string key = "VideoSource\n" + path + "\n" + std::to_string(o.track) + " " + o.format + " " +
                            std::to_string(o.threads) + " " + std::to_string(o.bits) + " " + damaged;
    // The maker captures path, o and env by reference, so it may only run during this call.
    const PClip clip = registry.shared(key, [&] { return openVideoSource(path, o, env); });
    // Reached only once the clip exists: an open that throws adds neither an input file nor audio.
    registry.addInputFile(path, "the input of VideoSource(\"" + path + "\")");
    if (const auto audio = audioOf(clip->GetVideoInfo()).source) registry.addAudioSource(audio);
    return AVSValue(clip);
}
#endif

AVSValue testClip(AVSValue args, void* userData, IScriptEnvironment*) {
    TestClipSettings s;
    s.width = intArg(args, 0, s.width);
    s.height = intArg(args, 1, s.height);
    s.length = intArg(args, 2, s.length);
    // Read as signed so that the check below sees negatives; cast first, -1 would pass as
    // 4294967295.
    const int fps = intArg(args, 3, 25), fpsDen = intArg(args, 4, 1);
    if (fps < 1 || fpsDen < 1)
        throw HostError("TestClip: the frame rate must be positive, not " + std::to_string(fps) + "/" +
                        std::to_string(fpsDen));
    s.fpsNumerator = static_cast<unsigned>(fps);
    s.fpsDenominator = static_cast<unsigned>(fpsDen);
    // makeTestClip turns a negative cut into half the length: 100 frames change scene at frame 50.
    s.cut = intArg(args, 5, -1);
    s.format = formatArg("TestClip", args, 6, 7);
    SourceRegistry& registry = registryOf(userData);
    const std::string key = "TestClip\n" + std::to_string(s.width) + " " + std::to_string(s.height) + " " +
                            std::to_string(s.length) + " " + std::to_string(fps) + " " + std::to_string(fpsDen) + " " +
                            std::to_string(s.cut) + " " + formatKey(s.format);
    return AVSValue(registry.shared(key, [&] { return makeTestClip(s); }));
}

AVSValue blankClip(AVSValue args, void* userData, IScriptEnvironment* env) {
    BlankClipSettings s;
    s.width = intArg(args, 0, s.width);
    s.height = intArg(args, 1, s.height);
    s.length = intArg(args, 2, s.length);
    // Has to come before y, u and v, whose defaults and limits depend on the depth.
    s.format = formatArg("BlankClip", args, 6, 7);
    // Samples of the clip's depth: the defaults are black and the middle of the chroma range.
    const int bits = bitsPerSample(s.format), max = (1 << bits) - 1;
    s.y = intArg(args, 3, 0);
    // At 10 bits this is 512, in a range of 0 to 1023.
    s.u = intArg(args, 4, 1 << (bits - 1));
    s.v = intArg(args, 5, 1 << (bits - 1));
    // u and v are checked for grey formats too.
    for (const auto& [name, value] : {std::pair<const char*, int>{"y", s.y}, {"u", s.u}, {"v", s.v}})
        if (value < 0 || value > max)
            throw HostError(std::string("BlankClip: ") + name + " must be 0 to " + std::to_string(max) +
                            (bits > 8 ? " at " + std::to_string(bits) + " bits" : std::string()) + ", not " +
                            std::to_string(value));
    // An unchecked downcast: env must be the host's own Environment.
    auto& hostEnv = *static_cast<Environment*>(env);
    // Built after the defaults are filled in, so at 8 bits leaving out u and writing u=128 give
    // the same key.
    const std::string key = "BlankClip\n" + std::to_string(s.width) + " " + std::to_string(s.height) + " " +
                            std::to_string(s.length) + " " + std::to_string(s.y) + " " + std::to_string(s.u) + " " +
                            std::to_string(s.v) + " " + formatKey(s.format);
    return AVSValue(registryOf(userData).shared(key, [&] { return makeBlankClip(hostEnv, s); }));
}

// The clips of a "c+" parameter: the array in the first place.
std::vector<PClip> clipsOf(const AVSValue& args) {
    std::vector<PClip> clips;
    // "c+" gathers the clips into one array value, so args holds that array and not the clips
    // themselves.
    const AVSValue& run = args[0];
    for (int i = 0; i < run.ArraySize(); ++i) clips.push_back(run[i].AsClip());
    return clips;
}

AVSValue stackHorizontal(AVSValue args, void*, IScriptEnvironment*) {
    return AVSValue(makeStack("StackHorizontal", true, clipsOf(args)));
}

AVSValue stackVertical(AVSValue args, void*, IScriptEnvironment*) {
    return AVSValue(makeStack("StackVertical", false, clipsOf(args)));
}

}  // namespace

void registerHostFunctions(Environment& env, SourceRegistry& registry) {
    // In the parameter strings s is a string, i an integer, c+ one or more clips, and [name] an
    // optional named argument. Their order fixes the indexes the callbacks use: inserting one
    // before [format] in TestClip would break its formatArg(..., 6, 7).
    env.AddFunction("Y4MSource", "s", &y4mSource, &registry);
#ifdef PELLIX_HAVE_FFMPEG
    env.AddFunction("VideoSource", "s[track]i[format]s[threads]i[bits]i[damaged]s", &videoSource, &registry);
#endif
    env.AddFunction("TestClip", "[width]i[height]i[length]i[fps]i[fpsDen]i[cut]i[format]s[bits]i", &testClip, &registry);
    env.AddFunction("BlankClip", "[width]i[height]i[length]i[y]i[u]i[v]i[format]s[bits]i", &blankClip, &registry);
    env.AddFunction("StackHorizontal", "c+", &stackHorizontal, &registry);
    env.AddFunction("StackVertical", "c+", &stackVertical, &registry);
    registerClipTools(env);
}

}  // namespace PellixHost
