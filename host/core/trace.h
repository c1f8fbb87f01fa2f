// The module's diagnostic trace as this host receives it: quiet unless asked for, and then each
// distinct message once per run, however many graphs the workers build.
#pragma once

#include <functional>
#include <string>

#include "interface/plugin_interface.h"

// The sink a module finds by name (kTraceSinkName) in the running program.
extern "C" __attribute__((visibility("default"))) void pellix_trace_sink(int level, const char* text);

namespace PellixHost {

// Off by default; on, every new message goes to standard error.
void showTrace(bool show);

// For tests: every message the sink receives, repeats included; an empty function stops it.
void observeTrace(std::function<void(int level, const std::string& text)> observer);

}  // namespace PellixHost
