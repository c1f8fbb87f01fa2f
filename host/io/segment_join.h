// Joining the files of runs over consecutive frame ranges of one script (segments) into one
// file, in order, without decoding or encoding anything again: YUV4MPEG2 segments frame by
// frame, video files packet by packet through FFmpeg's libraries.
#pragma once

#include <string>
#include <vector>

#include "host/io/output_file.h"

namespace PellixHost {

// Writes the segments, in the order given, to `output` (the same rule as a run's output picks
// YUV4MPEG2 or a container by the name). Every segment must hold at least one frame of the
// same video as the first: one stream header for YUV4MPEG2; for video files the same codec,
// size, pixel format, rate and codec set-up, each starting with a keyframe. Throws HostError
// naming the segment at fault; the output is then removed. Returns the frames written.
long long joinSegments(const std::vector<std::string>& segments, const std::string& output,
                       ExistingOutput existing = ExistingOutput::Replace);

}  // namespace PellixHost
