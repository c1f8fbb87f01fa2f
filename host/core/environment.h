// The host's environment: the function table, argument binding, processor flags, frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/core/frame.h"
#include "host/core/param_types.h"
#include "interface/plugin_interface.h"

// What this host offers beyond the original interface (HOST_* bits), found by a module under
// kHostFeaturesName in the running program: deep samples.
extern "C" __attribute__((visibility("default"))) unsigned pellix_host_features();

namespace PellixHost {

// The longest string a script may make (as long as the module's shape generators make), and what
// all the strings of a run may take. A script has no loops, but each line may double a string:
// without a limit, forty lines fill any memory.
inline constexpr size_t kMaxStringBytes = size_t(64) << 20;
inline constexpr size_t kMaxStringsBytes = size_t(512) << 20;
// "a script's string may hold 64 MiB", for messages.
std::string describeStringLimit();

// For tests of a module on a host that offers less: the bits pellix_host_features returns from
// now on (HOST_DEEP_SAMPLES by default). A module may read them once, when it loads.
void announceHostFeatures(unsigned features);

struct FunctionEntry {
    std::string name;
    std::string params;
    ApplyFunc apply = nullptr;
    void* userData = nullptr;
    std::vector<ParamDecl> decls;
};

// env's newFrameToFill when it is this host's environment, else a plain NewVideoFrame.
PVideoFrame newFrameToFill(IScriptEnvironment* env, const VideoInfo& vi);

// "a clip", "an int", ... for messages; "nothing" for an undefined value.
const char* valueKindName(const AVSValue& v);

struct NamedArg {
    std::string name;
    AVSValue value;
};

class Environment : public IScriptEnvironment {
public:
    Environment();

    long GetCPUFlags() override { return cpuFlags_.load(std::memory_order_relaxed); }
    void AddFunction(const char* name, const char* params, ApplyFunc apply, void* userData) override;
    [[noreturn]] void ThrowError(const char* format, ...) override
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    PVideoFrame NewVideoFrame(const VideoInfo& vi, int align) override;
    bool MakeWritable(PVideoFrame* frame) override;

    // A new frame whose samples the caller is about to write, every one (a frame read from a
    // file): only the row padding is filled.
    PVideoFrame newFrameToFill(const VideoInfo& vi);

    // What GetCPUFlags reports, so that tests and --cpu can force each processor level.
    void setCpuFlags(long flags) { cpuFlags_.store(flags, std::memory_order_relaxed); }
    void setFrameLayout(const FrameLayout& layout) { layout_ = layout; }
    const FrameLayout& frameLayout() const { return layout_; }

    // Frames MakeWritable has copied so far (rather than taken over), for tests and benchmarks.
    long framesCopied() const { return copies_.load(std::memory_order_relaxed); }

    // Case-insensitive lookup; null when there is no such function.
    const FunctionEntry* find(const std::string& name) const;
    const std::vector<FunctionEntry>& functions() const { return functions_; }

    // Binds the arguments against the function's parameter-type string and calls it. Every
    // failure (binding, the callee's ThrowError, any exception) arrives as HostError.
    AVSValue invoke(const std::string& name, const std::vector<AVSValue>& positional,
                    const std::vector<NamedArg>& named = {});
    // Keeps a string alive for as long as the environment lives; returns its characters. Equal
    // texts are kept once (every worker's graph makes the same ones). Throws HostError for a string
    // over kMaxStringBytes, or when all of them would pass kMaxStringsBytes.
    const char* saveString(std::string text);

private:
    std::vector<FunctionEntry> functions_;
    std::atomic<long> cpuFlags_;
    std::atomic<long> copies_{0};
    FrameLayout layout_;
    std::mutex stringsLock_;
    std::unordered_set<std::string> strings_;  // nodes, so their characters stay where they are
    size_t stringBytes_ = 0;
};

}  // namespace PellixHost
