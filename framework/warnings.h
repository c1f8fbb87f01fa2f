// Warnings for the script's author: what a call does that is accepted, as stored scripts may rely
// on it, but is probably not what was meant. They go to the host's warning sink when it offers one
// (see kWarningSinkName), or else to standard error.
#pragma once

#include <string>

namespace Pellix {

void warn(const std::string& text);

// Looks for the host's warning sink in the running program; called once when the module loads.
void connectWarningSink();

}  // namespace Pellix
