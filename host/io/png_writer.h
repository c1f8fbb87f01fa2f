// PNG pictures of frames: one plane in grey, all three planes in one grey picture, or RGB.
#pragma once

#include <string>

#include "host/io/output_file.h"
#include "interface/plugin_interface.h"

namespace PellixHost {

enum class PngView { Y, U, V, AllPlanes, Rgb };

// "y", "u", "v", "all"; throws HostError otherwise.
PngView parsePngPlane(const std::string& name);

// Writes frame (of format vi) as a PNG to path ("-" for standard output). AllPlanes puts luma on
// top and the two chroma planes side by side below it, each at its own size (luma alone for
// grey); Rgb converts with the clip's matrix and range (BT.601 and limited range when it says
// none), each chroma sample covering the luma samples of its subsampling. An 8-bit clip gives an 8-bit PNG; a deeper one a 16-bit PNG whose samples
// are the clip's scaled to 16 bits (high bits repeated below), its depth recorded in sBIT.
// Throws HostError when writing fails or for U or V of a grey clip.
void writePng(const std::string& path, const VideoInfo& vi, const VideoFrame& frame, PngView view,
              ExistingOutput existing = ExistingOutput::Replace);

}  // namespace PellixHost
