// The script `pellix demo` runs: the main filter families over TestClip, in one mosaic.
#pragma once

namespace PellixHost {

extern const char* const kDemoScript;

}  // namespace PellixHost
