// StackHorizontal and StackVertical: clips side by side or one above the other.
#pragma once

#include <vector>

#include "interface/plugin_interface.h"

namespace PellixHost {

// Throws HostError (prefixed with `name`) when the clips do not line up or the result would be
// too large. The result is as long as the longest clip; shorter ones repeat their last frame.
PClip makeStack(const char* name, bool horizontal, const std::vector<PClip>& clips);

}  // namespace PellixHost
