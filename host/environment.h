// The host's environment: the function table, argument binding, processor flags, frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/frame.h"
#include "host/plugin_interface.h"

namespace PellixHost {

// One declared parameter of a parameter-type string: "c", "[name]i", "c+" (one or more).
struct ParamDecl {
    std::string name;  // empty for a positional parameter
    char type = 'c';   // c i f s b
    bool variadic = false;
};

struct FunctionEntry {
    std::string name;
    std::string params;
    ApplyFunc apply = nullptr;
    void* userData = nullptr;
    std::vector<ParamDecl> decls;
};

// "a clip", "an int", ... for messages; "nothing" for an undefined value.
const char* valueKindName(const AVSValue& v);

// Parses a parameter-type string; throws HostError on a malformed one.
std::vector<ParamDecl> parseParamTypes(const std::string& params);

struct NamedArg {
    std::string name;
    AVSValue value;
};

// CPUF_* bits of the processor this runs on, from CPUID (0 off x86).
long detectCpuFlags();
// "native", "none" or a comma list of mmx,isse,sse2,3dnow,3dnowext; throws HostError otherwise.
long parseCpuList(const std::string& list);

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

    // What GetCPUFlags reports, so that tests and --cpu can force each processor level.
    void setCpuFlags(long flags) { cpuFlags_.store(flags, std::memory_order_relaxed); }
    void setFrameLayout(const FrameLayout& layout) { layout_ = layout; }
    const FrameLayout& frameLayout() const { return layout_; }

    // Case-insensitive lookup; null when there is no such function.
    const FunctionEntry* find(const std::string& name) const;
    const std::vector<FunctionEntry>& functions() const { return functions_; }

    // Binds the arguments against the function's parameter-type string and calls it. Every
    // failure (binding, the callee's ThrowError, any exception) arrives as HostError.
    AVSValue invoke(const std::string& name, const std::vector<AVSValue>& positional,
                    const std::vector<NamedArg>& named = {});
    // Keeps a string alive for as long as the environment lives; returns its characters.
    const char* saveString(std::string text);

private:
    std::vector<FunctionEntry> functions_;
    std::atomic<long> cpuFlags_;
    FrameLayout layout_;
    std::mutex stringsLock_;
    std::vector<std::unique_ptr<std::string>> strings_;
};

// Loads a module with dlopen and calls its entry point with env. Returns the module's
// description. Throws HostError when the file cannot be loaded or has no entry point. The module
// stays loaded for the life of the process: its clips and texts may outlive any handle.
std::string loadModule(const std::string& path, Environment& env);

// The module built or installed beside the running executable.
std::string defaultModulePath();

}  // namespace PellixHost
