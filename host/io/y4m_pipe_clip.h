// A YUV4MPEG2 stream that can only be read once, front to back (a pipe), as a clip.
#pragma once

#include <string>

#include "host/io/y4m.h"

namespace PellixHost {

// Reads the stream header from fd at once; the frames as they are asked for. Closes fd with the
// clip when ownsFd. Throws HostError for an empty input or a bad header.
Y4MStreamClip* makeY4MPipeClip(int fd, bool ownsFd, const std::string& what);

}  // namespace PellixHost
