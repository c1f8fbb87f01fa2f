// Loading a module into the host.
#pragma once

#include <string>

namespace PellixHost {

class Environment;

// Loads a module with dlopen and calls its entry point with env. Returns the module's
// description. Throws HostError when the file cannot be loaded or has no entry point. The module
// stays loaded for the life of the process: its clips and texts may outlive any handle.
std::string loadModule(const std::string& path, Environment& env);

// The module built or installed beside the running executable.
std::string defaultModulePath();

}  // namespace PellixHost
