// Remembers the last frames a clip made, for a clip that two filters of one graph read: the
// second asking for the same frame gets it without the work being done again.
#pragma once

#include "host/plugin_interface.h"

namespace PellixHost {

// The frames handed out are shared with the memo, so a filter that writes into one gets its own
// copy through MakeWritable.
PClip makeFrameMemo(const PClip& child);

}  // namespace PellixHost
