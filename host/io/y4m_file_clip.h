// A YUV4MPEG2 regular file as a clip: indexed once, then read with preadv from any thread,
// straight into the planes of each frame.
#pragma once

#include <string>

#include "interface/plugin_interface.h"

namespace PellixHost {

// Takes over fd (closed with the clip). Throws HostError for a bad header or a stream with no
// frames.
PClip makeY4MFileClip(int fd, const std::string& what);

}  // namespace PellixHost
