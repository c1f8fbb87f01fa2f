// The script language: any text is parsed and evaluated against the module's functions and the
// host's own, in a fresh environment for every input. No file is opened: Y4MSource is replaced
// by a stub that refuses every name, and the synthetic sources are held to small frames so that
// an input cannot spend its time filling memory. A clip result gives its first and last frames,
// which must come out with their guard bytes intact.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/checks/checks.h"
#include "host/frame.h"
#include "host/host_error.h"
#include "host/host_functions.h"
#include "host/script_eval.h"
#include "host/script_parser.h"

namespace PellixFuzz {

using PellixHost::HostError;

namespace {

constexpr int kMaxSourceSamples = 512 * 512;

AVSValue noSourceFiles(AVSValue args, void*, IScriptEnvironment*) {
    throw HostError(std::string("Y4MSource: this host has no source files, not even '") + args[0].AsString("") + "'");
}

// A host source function whose first two arguments are width and height.
struct HeldSource {
    ApplyFunc apply = nullptr;
    void* userData = nullptr;
    const char* name = "";
};

AVSValue smallFramesOnly(AVSValue args, void* userData, IScriptEnvironment* env) {
    const auto* source = static_cast<const HeldSource*>(userData);
    const int64_t w = args.ArraySize() > 0 && args[0].IsInt() ? args[0].AsInt() : 640;
    const int64_t h = args.ArraySize() > 1 && args[1].IsInt() ? args[1].AsInt() : 360;
    if (w * h > kMaxSourceSamples)
        throw HostError(std::string(source->name) + ": this host makes no frames above 512x512 samples");
    return source->apply(args, source->userData, env);
}

void checkFrame(const PClip& clip, int n, PellixHost::Environment& env) {
    PVideoFrame f = clip->GetFrame(n, &env);
    const auto* hf = dynamic_cast<const PellixHost::HostFrame*>(f.get());
    if (hf && !hf->guardsIntact()) finding("frame %d of the script's clip was written outside its planes", n);
}

}  // namespace

void checkScript(PellixHost::Environment& moduleEnv, const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PellixHost::Environment env;
    for (const PellixHost::FunctionEntry& f : moduleEnv.functions())
        env.AddFunction(f.name.c_str(), f.params.c_str(), f.apply, f.userData);
    PellixHost::SourceRegistry registry(4);
    PellixHost::registerHostFunctions(env, registry);
    env.AddFunction("Y4MSource", "s", &noSourceFiles, nullptr);
    HeldSource held[2];
    const char* const heldNames[2] = {"TestClip", "BlankClip"};
    for (int i = 0; i < 2; ++i) {
        const PellixHost::FunctionEntry* f = env.find(heldNames[i]);
        if (!f) finding("the host has no %s", heldNames[i]);
        held[i] = {f->apply, f->userData, heldNames[i]};
        const std::string params = f->params;
        env.AddFunction(heldNames[i], params.c_str(), &smallFramesOnly, &held[i]);
    }

    try {
        const PellixHost::Script script = PellixHost::parseScript(text, "fuzz");
        const PellixHost::Evaluation result = PellixHost::evaluateScript(script, env);
        if (result.value.IsClip()) {
            const PClip clip = result.value.AsClip();
            const VideoInfo& vi = clip->GetVideoInfo();
            if (static_cast<int64_t>(vi.width) * vi.height <= 4 * kMaxSourceSamples && vi.numFrames > 0) {
                checkFrame(clip, 0, env);
                checkFrame(clip, vi.numFrames - 1, env);
            }
        }
        if (std::getenv("PELLIX_FUZZ_SHOW")) std::fprintf(stderr, "value: %s\n", PellixHost::formatValue(result.value).c_str());
    } catch (const HostError& e) {
        // A refused script is a good outcome; crashes and hangs are what this looks for.
        if (std::getenv("PELLIX_FUZZ_SHOW")) std::fprintf(stderr, "refused: %s\n", e.what());
    }
}

}  // namespace PellixFuzz
