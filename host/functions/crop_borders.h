// Crop and AddBorders: a rectangle of a clip's pictures, or its pictures inside a border.
#pragma once

#include "interface/plugin_interface.h"

namespace PellixHost {

// The samples of a border in the clip's format: luma, U, V (U and V unused on grey).
struct BorderColour {
    unsigned y = 0, u = 0, v = 0;
};

// `width` or `height` of 0 or less counts from the right or bottom edge (Crop(8, 0, -8, 0) takes
// 8 columns off each side). Throws HostError for a rectangle outside the picture, one that
// splits chroma samples (naming the edge), or a size the format cannot hold.
PClip makeCrop(const PClip& clip, int left, int top, int width, int height);
PClip makeAddBorders(const PClip& clip, int left, int top, int right, int bottom, BorderColour colour);

// The colour of an RGB value 0xRRGGBB in the clip's format: its range (limited when unknown)
// and depth, through the BT.601 matrix.
BorderColour borderColourOfRgb(unsigned rgb, const VideoInfo& vi);
// The colour of the 8-bit samples 0xYYUUVV, at the clip's depth.
BorderColour borderColourOfYuv(unsigned yuv, const VideoInfo& vi);

}  // namespace PellixHost
