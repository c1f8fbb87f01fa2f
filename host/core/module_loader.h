// Loading a module into the host.
#pragma once

#include <string>

namespace PellixHost {

class Environment;

// Loads a module with dlopen and calls its entry point with env. Returns the module's
// description. Throws HostError when the file cannot be loaded or has no entry point. The module
// stays loaded for the life of the process: its clips and texts may outlive any handle.
std::string loadModule(const std::string& path, Environment& env);

// The module built beside the running executable, else the one installed with it
// (PELLIX_INSTALLED_MODULE, relative to the executable's folder); the first of them when neither
// is there.
std::string defaultModulePath();

}  // namespace PellixHost
