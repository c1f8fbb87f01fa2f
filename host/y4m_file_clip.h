// A YUV4MPEG2 regular file as a clip: indexed once, then read with pread from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "host/plugin_interface.h"

namespace PellixHost {

// Takes over fd (closed with the clip). `cacheFrames` frames stay cached. Throws HostError for a
// bad header or a stream with no frames.
PClip makeY4MFileClip(int fd, const std::string& what, size_t cacheFrames);

}  // namespace PellixHost
