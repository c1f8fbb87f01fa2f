// The script functions of the clip tools: Crop, AddBorders, Trim, Splice (what `a + b` calls),
// SelectEvery, Reverse, AssumeFPS, ExtractY/U/V and CombinePlanes; and, in builds with zimg, the
// resizers and the format and depth conversions.
#pragma once

#include "host/core/environment.h"

namespace PellixHost {

void registerClipTools(Environment& env);

}  // namespace PellixHost
