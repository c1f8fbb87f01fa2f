// Opening a video file through libavformat and choosing its video track.
#pragma once

#include <string>

#include "host/video/av_support.h"

namespace PellixHost {

// Opens path as a local file (no other protocol is reachable from a script) and reads its
// stream information. `what` prefixes the messages ("VideoSource: 'a.mkv'"). Throws HostError
// for a missing file, a directory, or a file the libraries cannot read.
Av::InputPtr openVideoInput(const std::string& path, const std::string& what);

// The stream index of the video track: the one `track` names, or the best one when track < 0.
// Throws HostError naming the file's tracks when there is no such track, it is not video, or
// the file has no video at all.
int chooseVideoTrack(const AVFormatContext& input, int track, const std::string& what);

// The file's tracks for messages: "0: audio (aac), 1: video (h264, 64x48)".
std::string describeTracks(const AVFormatContext& input);

}  // namespace PellixHost
