// The script functions that go through zimg: PointResize, BilinearResize, BicubicResize,
// LanczosResize, Spline36Resize, ConvertToYV12/YV16/YV24/Y8 and ConvertBits.
#pragma once

#include "host/core/environment.h"

namespace PellixHost {

void registerConversions(Environment& env);

}  // namespace PellixHost
