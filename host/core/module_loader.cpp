/*
 * Opens a shared library, finds its entry point by name and runs it on the environment, and works
 * out a default module path from the running executable's own location.
 */
#include "host/core/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "host/core/environment.h"
#include "host/core/host_error.h"

namespace PellixHost {

std::string loadModule(const std::string& path, Environment& env) {
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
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
    const auto init = reinterpret_cast<PluginInitFunc>(symbol);
    const char* description = nullptr;
    try {
        description = init(&env);
    } catch (const HostError&) {
        // Already a script error: passed on unchanged, without the prefix added below.
        throw;
    } catch (const std::exception& e) {
        throw HostError("the module '" + path + "' failed to initialise: " + e.what());
    }
    return description ? description : "";
}

std::string defaultModulePath() {
    char buffer[4096];
    // readlink writes no terminating zero, so the string below is built from the count n.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "pellix.so";
    std::string exe(buffer, static_cast<size_t>(n));
    std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
    // Beside the runner in the build tree; where the install puts it relative to bin/ otherwise.
    for (const char* candidate : {"pellix.so", PELLIX_INSTALLED_MODULE}) {
        const std::string p = std::filesystem::path(dir + candidate).lexically_normal().string();
        if (::access(p.c_str(), R_OK) == 0) return p;
    }
    return dir + "pellix.so";
}

}  // namespace PellixHost
