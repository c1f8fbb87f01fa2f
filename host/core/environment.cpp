/*
 * Implements the services a script's functions get from the host: registration and lookup by name,
 * errors, frames and lasting strings. AddFunction parses the parameter string once, and binding
 * later works from the parsed declarations that find returns. Frames come from HostFrame in the
 * environment's layout. The string store is guarded by its own mutex, while the processor flags
 * and the copy counter are atomics.
 */
#include "host/core/environment.h"

#include <cstdarg>
#include <cstdio>

#include "host/core/cpu_features.h"
#include "host/core/host_error.h"
#include "host/core/names.h"

namespace PellixHost {

namespace {
// One value for the whole process, since pellix_host_features takes no environment. Relaxed order
// is enough because no other data is published with it.
std::atomic<unsigned> announcedFeatures{HOST_DEEP_SAMPLES};
}  // namespace

void announceHostFeatures(unsigned features) { announcedFeatures.store(features, std::memory_order_relaxed); }

Environment::Environment() : cpuFlags_(detectCpuFlags()) {}

void Environment::AddFunction(const char* name, const char* params, ApplyFunc apply, void* userData) {
    FunctionEntry f;
    f.name = name ? name : "";
    f.params = params ? params : "";
    f.apply = apply;
    f.userData = userData;
    f.decls = parseParamTypes(f.params);
    // A name registered again, in any case, replaces the old entry where it stands, so find meets
    // one entry for a name and the order of the table holds.
    for (FunctionEntry& existing : functions_)
        if (sameName(existing.name, f.name)) { existing = std::move(f); return; }
    functions_.push_back(std::move(f));
}

// A message longer than 4095 characters is cut there; vsnprintf still ends it with a null.
void Environment::ThrowError(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw HostError(buffer);
}

PVideoFrame Environment::NewVideoFrame(const VideoInfo& vi, int align) {
    // A frame without planes would hand its writer null pointers.
    if (!vi.isPlanar())
        ThrowError("NewVideoFrame: the format %d is not one this host allocates", static_cast<int>(vi.format));
    return PVideoFrame(HostFrame::allocate(vi, align, layout_).get());
}

PVideoFrame Environment::newFrameToFill(const VideoInfo& vi) {
    return PVideoFrame(HostFrame::allocate(vi, 16, layout_, HostFrame::Fill::PaddingOnly).get());
}

PVideoFrame newFrameToFill(IScriptEnvironment* env, const VideoInfo& vi) {
    if (auto* host = dynamic_cast<Environment*>(env)) return host->newFrameToFill(vi);
    return env->NewVideoFrame(vi, 16);
}

// True means that *frame now points to a new copy, so plane pointers taken earlier belong to the
// old frame. False covers a null or empty handle and a frame kept as it is.
bool Environment::MakeWritable(PVideoFrame* frame) {
    if (!frame || !*frame) return false;
    // A frame nobody else holds is taken over as it is, even one a cache held (and so marked
    // read-only) before it let go: no one can see it change.
    if ((*frame)->refCount() == 1) {
        if (auto* own = dynamic_cast<HostFrame*>(frame->get())) {
            own->setWritable(true);
            return false;
        }
        // A frame of another class cannot be switched to writable here, so it is kept only if it
        // already is; otherwise it is copied like a shared one.
        if ((*frame)->IsWritable()) return false;
    }
    *frame = PVideoFrame(HostFrame::copyOf(**frame, 16, layout_).get());
    copies_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// The pointer leads into the functions_ vector, so it holds only until AddFunction next changes
// the table.
const FunctionEntry* Environment::find(const std::string& name) const {
    for (const FunctionEntry& f : functions_)
        if (sameName(f.name, name)) return &f;
    return nullptr;
}

std::string describeStringLimit() { return "a script's string may hold " + std::to_string(kMaxStringBytes >> 20) + " MiB"; }

const char* Environment::saveString(std::string text) {
    if (text.size() > kMaxStringBytes)
        throw HostError("a string of " + std::to_string(text.size()) + " bytes is too long: " + describeStringLimit());
    // Held over the search, the total and the insertion together, so two threads saving the same
    // text cannot count it twice.
    std::lock_guard<std::mutex> guard(stringsLock_);
    auto known = strings_.find(text);
    // Comes before the check of the total: a text already kept costs nothing, even when the store
    // is full.
    if (known != strings_.end()) return known->c_str();
    if (stringBytes_ + text.size() > kMaxStringsBytes)
        throw HostError("the script's strings would take more than " + std::to_string(kMaxStringsBytes >> 20) +
                        " MiB in all");
    stringBytes_ += text.size();
    return strings_.insert(std::move(text)).first->c_str();
}

}  // namespace PellixHost

extern "C" unsigned pellix_host_features() {
    return PellixHost::announcedFeatures.load(std::memory_order_relaxed);
}
