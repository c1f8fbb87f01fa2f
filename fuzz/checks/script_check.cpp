// The script language: any text is parsed and evaluated against the module's functions and the
// host's own, in a fresh environment for every input. No file is opened: Y4MSource and
// VideoSource are replaced by a stub that refuses every name, and the synthetic sources and the
// shape generators are held to small sizes so that an input cannot spend its time filling memory. A clip result gives its first and last frames,
// which must come out with their guard bytes intact.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/checks/checks.h"
#include "host/core/frame.h"
#include "host/core/host_error.h"
#include "host/functions/host_functions.h"
#include "host/script/script_eval.h"
#include "host/script/script_parser.h"

namespace PellixFuzz {

using PellixHost::HostError;

namespace {

constexpr int kMaxSourceSamples = 512 * 512;
constexpr int kMaxShapeRadius = 16;

AVSValue noSourceFiles(AVSValue args, void* name, IScriptEnvironment*) {
    throw HostError(std::string(static_cast<const char*>(name)) + ": this host has no source files, not even '" +
                    args[0].AsString("") + "'");
}

// The original entry of a function held to small arguments.
struct HeldFunction {
    ApplyFunc apply = nullptr;
    void* userData = nullptr;
    std::string name;
};

// Sources whose first two arguments are width and height make frames of at most 512x512.
AVSValue smallFramesOnly(AVSValue args, void* userData, IScriptEnvironment* env) {
    const auto* f = static_cast<const HeldFunction*>(userData);
    const int64_t w = args.ArraySize() > 0 && args[0].IsInt() ? args[0].AsInt() : 640;
    const int64_t h = args.ArraySize() > 1 && args[1].IsInt() ? args[1].AsInt() : 360;
    if (w * h > kMaxSourceSamples) throw HostError(f->name + ": this host makes no frames above 512x512 samples");
    return f->apply(args, f->userData, env);
}

// The shape generators keep every text they return for the life of the module, so in a process
// that evaluates millions of scripts their radii stay small.
AVSValue smallShapesOnly(AVSValue args, void* userData, IScriptEnvironment* env) {
    const auto* f = static_cast<const HeldFunction*>(userData);
    for (int i = 0; i < args.ArraySize(); ++i)
        if (args[i].IsInt() && args[i].AsInt() > kMaxShapeRadius)
            throw HostError(f->name + ": this host makes no shapes of a radius above 16");
    return f->apply(args, f->userData, env);
}

// The host's clip tools (stacks, borders, resizers) make frames up to 16384x16384 of small
// clips: their results are held to four times the sources' limit.
AVSValue smallResultsOnly(AVSValue args, void* userData, IScriptEnvironment* env) {
    const auto* f = static_cast<const HeldFunction*>(userData);
    AVSValue result = f->apply(args, f->userData, env);
    if (result.IsClip()) {
        const VideoInfo& vi = result.AsClip()->GetVideoInfo();
        if (static_cast<int64_t>(vi.width) * vi.height > 4 * kMaxSourceSamples)
            throw HostError(f->name + ": this host makes no frames above 1024x1024 samples");
    }
    return result;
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
    for (const char* name : {"Y4MSource", "VideoSource"})
        if (const PellixHost::FunctionEntry* f = env.find(name)) {
            const std::string params = f->params;
            env.AddFunction(name, params.c_str(), &noSourceFiles, const_cast<char*>(name));
        }
    std::deque<HeldFunction> held;  // the wrappers' user data, at fixed addresses
    const std::vector<PellixHost::FunctionEntry> all = env.functions();
    for (size_t i = 0; i < all.size(); ++i) {
        const PellixHost::FunctionEntry& f = all[i];
        const bool source = f.name == "TestClip" || f.name == "BlankClip";
        const bool shape = !f.decls.empty() && f.decls[0].type == 'i' && f.decls[0].name.find("radius") != std::string::npos;
        const bool tool = i >= moduleEnv.functions().size() && !f.decls.empty() && f.decls[0].type == 'c';
        if (!source && !shape && !tool) continue;
        held.push_back({f.apply, f.userData, f.name});
        env.AddFunction(f.name.c_str(), f.params.c_str(),
                        source ? &smallFramesOnly : shape ? &smallShapesOnly : &smallResultsOnly, &held.back());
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
