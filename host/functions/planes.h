// ExtractY, ExtractU, ExtractV and CombinePlanes: one plane of a clip as a grey clip, and three
// grey clips as the YUV clip their sizes make.
#pragma once

#include "interface/plugin_interface.h"

namespace PellixHost {

// `plane` is PLANAR_Y, PLANAR_U or PLANAR_V; `name` the script's name, for messages.
PClip makeExtractPlane(const char* name, const PClip& clip, int plane);
// Grey clips of one depth, length and rate, the chroma planes of one size that divides the
// luma's by 1, 2 or 4 across and 1 or 2 down as a format does.
PClip makeCombinePlanes(const PClip& y, const PClip& u, const PClip& v);

}  // namespace PellixHost
