// The host's own script functions: Y4MSource, VideoSource (built with FFmpeg's libraries),
// TestClip, BlankClip, StackHorizontal and StackVertical, and the clip tools.
#pragma once

#include "host/core/environment.h"
#include "host/io/source_registry.h"

namespace PellixHost {

void registerHostFunctions(Environment& env, SourceRegistry& registry);

}  // namespace PellixHost
