// How a clip's format reads for people, and the length of a clip fed by a stream.
#pragma once

#include <string>

#include "interface/plugin_interface.h"

namespace PellixHost {

// The frame count of a clip read from a pipe: its true length is known only when the stream
// ends. Large enough for any real stream, small enough that filters can add to it safely.
constexpr int kStreamLength = 1 << 30;

// "clip: 640x360 YUV 4:2:0 8-bit, 50 frames, 25/1 fps, progressive"; grey clips read
// "clip: 640x360 grey 8-bit, ...".
std::string summarizeClip(const VideoInfo& vi);
// "YUV 4:2:2 8-bit", "grey 10-bit"
std::string formatDescription(ColorFormat format);

const char* fieldOrderName(FieldOrder order);

}  // namespace PellixHost
