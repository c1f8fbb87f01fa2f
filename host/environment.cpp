/*
 * Holds the functions a plugin module registers and calls them with checked arguments. Loading a
 * module runs its entry point with the environment, where it can add functions; a call by name
 * then binds positional values first, named ones after, and passes them on as one array. What a
 * function throws comes out as a HostError with the function's name in front, unless it was a
 * HostError already. The rest allocates and copies frames, reads processor features and locates
 * the module.
 */
#include "host/environment.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <sstream>

#include "host/host_error.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace PellixHost {

namespace {

// Names compare without regard to case. The casts matter, as tolower is undefined for a negative
// char.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const char* typeName(char t) {
    switch (t) {
        case 'c': return "a clip";
        case 'i': return "an int";
        case 'f': return "a float";
        case 's': return "a string";
        case 'b': return "a bool";
        default: return "a value";
    }
}


bool matches(char type, const AVSValue& v) {
    switch (type) {
        case 'c': return v.IsClip();
        case 'i': return v.IsInt();
        case 'f': return v.IsFloat();  // an int is accepted where a float is asked
        case 's': return v.IsString();
        case 'b': return v.IsBool();
        default: return false;
    }
}

std::string describe(const FunctionEntry& f, size_t index) {
    const ParamDecl& d = f.decls[index];
    if (!d.name.empty()) return "argument '" + d.name + "'";
    return "argument " + std::to_string(index + 1);
}

}  // namespace

const char* valueKindName(const AVSValue& v) {
    switch (v.kind()) {
        case AVSValue::Kind::Clip: return "a clip";
        case AVSValue::Kind::Int: return "an int";
        case AVSValue::Kind::Float: return "a float";
        case AVSValue::Kind::String: return "a string";
        case AVSValue::Kind::Bool: return "a bool";
        case AVSValue::Kind::Array: return "an array";
        case AVSValue::Kind::Undefined: break;
    }
    return "nothing";
}

// Each turn of the loop reads an optional [name], one type letter and an optional +. "c[radius]i"
// gives a nameless clip, then an int named radius; an empty string gives no parameters. "[]i" and
// a bracket left open are refused.
std::vector<ParamDecl> parseParamTypes(const std::string& params) {
    std::vector<ParamDecl> out;
    size_t i = 0;
    while (i < params.size()) {
        ParamDecl d;
        if (params[i] == '[') {
            size_t close = params.find(']', i);
            if (close == std::string::npos || close == i + 1)
                throw HostError("malformed parameter-type string \"" + params + "\"");
            d.name = params.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        if (i >= params.size() || std::string("cifsb").find(params[i]) == std::string::npos)
            throw HostError("malformed parameter-type string \"" + params + "\"");
        d.type = params[i++];
        if (i < params.size() && params[i] == '+') {
            d.variadic = true;
            ++i;
        }
        out.push_back(d);
    }
    return out;
}

// Reads two CPUID leaves, each used only if the processor has it. The integer extensions can be
// reported by either one, so bits are added and never cleared.
long detectCpuFlags() {
    long flags = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        if (d & (1u << 23)) flags |= CPUF_MMX;
        if (d & (1u << 25)) flags |= CPUF_INTEGER_SSE;  // SSE brings the integer extensions
        if (d & (1u << 26)) flags |= CPUF_SSE2;
    }
    if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) {
        if (d & (1u << 22)) flags |= CPUF_INTEGER_SSE;  // AMD's MMX extensions
        if (d & (1u << 31)) flags |= CPUF_3DNOW;
        if (d & (1u << 30)) flags |= CPUF_3DNOW_EXT;
    }
#endif
    return flags;
}

// The words native and none count only as the whole list: "none,mmx" fails on none. An empty list
// gives 0 and "mmx," reads as "mmx", but "mmx,,sse2" fails on its empty item. Spaces are not
// trimmed.
long parseCpuList(const std::string& list) {
    if (list == "native") return detectCpuFlags();
    if (list == "none") return 0;
    static const std::pair<const char*, long> kNames[] = {
        {"mmx", CPUF_MMX}, {"isse", CPUF_INTEGER_SSE}, {"sse2", CPUF_SSE2},
        {"3dnow", CPUF_3DNOW}, {"3dnowext", CPUF_3DNOW_EXT},
    };
    long flags = 0;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        bool known = false;
        for (const auto& [name, bit] : kNames)
            if (item == name) { flags |= bit; known = true; }
        if (!known)
            throw HostError("unknown processor feature '" + item +
                            "' (use native, none, or a comma list of mmx,isse,sse2,3dnow,3dnowext)");
    }
    return flags;
}

Environment::Environment() : cpuFlags_(detectCpuFlags()) {}

void Environment::AddFunction(const char* name, const char* params, ApplyFunc apply, void* userData) {
    FunctionEntry f;
    f.name = name ? name : "";
    f.params = params ? params : "";
    f.apply = apply;
    f.userData = userData;
    // Parsing comes before the list is touched, so a malformed string throws and leaves the
    // registered functions as they were.
    f.decls = parseParamTypes(f.params);
    // A name already known, in whatever case, is replaced where it stands, so the last
    // registration wins.
    for (FunctionEntry& existing : functions_)
        if (sameName(existing.name, f.name)) { existing = std::move(f); return; }
    functions_.push_back(std::move(f));
}

void Environment::ThrowError(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 4095 characters and ends it with a zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw HostError(buffer);
}

PVideoFrame Environment::NewVideoFrame(const VideoInfo& vi, int align) {
    return PVideoFrame(HostFrame::allocate(vi, align, layout_).get());
}

// Returns true only when the caller's frame was swapped for a copy; pointers into its planes must
// then be fetched again.
bool Environment::MakeWritable(PVideoFrame* frame) {
    if (!frame || !*frame) return false;
    // Both tests are needed: a frame with one holder may be marked read-only, and a writable one
    // may have a second holder who would see the changes.
    if ((*frame)->IsWritable() && (*frame)->refCount() == 1) return false;
    *frame = PVideoFrame(HostFrame::copyOf(**frame, 16, layout_).get());
    return true;
}

const FunctionEntry* Environment::find(const std::string& name) const {
    for (const FunctionEntry& f : functions_)
        if (sameName(f.name, name)) return &f;
    return nullptr;
}

const char* Environment::saveString(std::string text) {
    std::lock_guard<std::mutex> guard(stringsLock_);
    // Each string has its own allocation, so the pointers handed out stay valid while strings_
    // grows.
    strings_.push_back(std::make_unique<std::string>(std::move(text)));
    return strings_.back()->c_str();
}

// Binds values so that bound[i] belongs to decls[i]. A named parameter that is not given stays
// undefined in its slot and reaches the function that way.
AVSValue Environment::invoke(const std::string& name, const std::vector<AVSValue>& positional,
                             const std::vector<NamedArg>& named) {
    const FunctionEntry* f = find(name);
    if (!f) throw HostError("there is no function named '" + name + "'");
    const std::string& fn = f->name;
    const auto& decls = f->decls;

    std::vector<AVSValue> bound(decls.size());
    std::vector<AVSValue> extra;  // further values of a variadic last parameter
    size_t pi = 0;
    for (const AVSValue& v : positional) {
        if (pi >= decls.size()) {
            if (!decls.empty() && decls.back().variadic) {
                if (!matches(decls.back().type, v))
                    throw HostError(fn + ": argument " + std::to_string(pi + 1 + extra.size()) + " must be " +
                                    typeName(decls.back().type) + ", not " + valueKindName(v));
                // For "c+" and three clips, the first fills bound[0] and the other two come here.
                // Were the third an int, pi would be 1 and extra would hold one value, so the
                // message above would say argument 3.
                extra.push_back(v);
                continue;
            }
            throw HostError(fn + ": too many arguments (it takes at most " + std::to_string(decls.size()) + ")");
        }
        if (!matches(decls[pi].type, v))
            throw HostError(fn + ": " + describe(*f, pi) + " must be " + typeName(decls[pi].type) + ", not " +
                            valueKindName(v));
        bound[pi++] = v;
    }
    for (const NamedArg& a : named) {
        size_t index = decls.size();
        for (size_t i = 0; i < decls.size(); ++i)
            if (!decls[i].name.empty() && sameName(decls[i].name, a.name)) { index = i; break; }
        if (index == decls.size()) throw HostError(fn + ": there is no argument named '" + a.name + "'");
        // With "c[radius]i", a clip and a 2 given by place have filled slot 1, so radius=3 is
        // refused. The same name given twice is caught here too.
        if (bound[index].Defined())
            throw HostError(fn + ": argument '" + decls[index].name + "' is given twice");
        if (!matches(decls[index].type, a.value))
            throw HostError(fn + ": argument '" + decls[index].name + "' must be " + typeName(decls[index].type) +
                            ", not " + valueKindName(a.value));
        bound[index] = a.value;
    }
    // Parameters without a name are required, those with one optional. A nameless variadic one
    // therefore needs at least one value.
    for (size_t i = 0; i < decls.size(); ++i)
        if (decls[i].name.empty() && !bound[i].Defined())
            throw HostError(fn + ": " + describe(*f, i) + " (" + typeName(decls[i].type) + ") is missing");
    for (AVSValue& v : extra) bound.push_back(std::move(v));

    const AVSValue args(bound.data(), static_cast<int>(bound.size()));
    try {
        AVSValue result = f->apply(args, f->userData, this);
        // A string result points into the callee's storage; keep a copy of our own.
        if (result.IsString()) return AVSValue(saveString(result.AsString("")));
        return result;
    } catch (const HostError&) {
        throw;
    } catch (const std::bad_alloc&) {
        // bad_alloc has to be caught before its base std::exception to get this message.
        throw HostError(fn + ": out of memory");
    } catch (const std::exception& e) {
        throw HostError(fn + ": " + e.what());
    } catch (...) {
        throw HostError(fn + ": failed with an unknown error");
    }
}

std::string loadModule(const std::string& path, Environment& env) {
    // RTLD_NOW makes unresolved functions fail here instead of in the middle of a run; RTLD_LOCAL
    // keeps the module's symbols out of the lookup for libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw HostError("cannot load the module '" + path + "': " + (why ? why : "unknown error"));
    }
    void* symbol = ::dlsym(handle, kPluginEntryName);
    if (!symbol) {
        ::dlclose(handle);
        throw HostError("'" + path + "' is not a module: it has no entry point " + kPluginEntryName);
    }
    // The module stays loaded from here on, even if its entry point throws, because functions it
    // has registered point into its code.
    const auto init = reinterpret_cast<PluginInitFunc>(symbol);
    const char* description = nullptr;
    try {
        description = init(&env);
    } catch (const HostError&) {
        throw;
    } catch (const std::exception& e) {
        throw HostError("the module '" + path + "' failed to initialise: " + e.what());
    }
    return description ? description : "";
}

std::string defaultModulePath() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // With no slash in the name, dlopen searches the usual library directories for it.
    if (n <= 0) return "pellix.so";
    // readlink writes no closing zero, so the length has to come from n.
    std::string exe(buffer, static_cast<size_t>(n));
    std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
    for (const char* candidate : {"pellix.so", "../lib/pellix/pellix.so"}) {
        std::string p = dir + candidate;
        if (::access(p.c_str(), R_OK) == 0) return p;
    }
    // Neither candidate can be read; the path beside the program is returned so that the load
    // error names it.
    return dir + "pellix.so";
}

}  // namespace PellixHost
