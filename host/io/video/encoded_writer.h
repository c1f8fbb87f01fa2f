// Writing a clip as an encoded video file through libavcodec and libavformat: the container
// from the file's extension, the encoder from it too unless --codec names one.
#pragma once

#include <memory>
#include <string>

#include "host/io/output_file.h"
#include "interface/plugin_interface.h"
#include "host/io/video_writer.h"

namespace PellixHost {

// Opens the encoder at once, so that a bad name, codec or option fails before any frame is
// made; the file is written from the first frame on, through `out`, with the clip's colour tags
// and the audio `audio` names (none without a source). Throws HostError.
std::unique_ptr<VideoWriter> makeEncodedWriter(OutputFile& out, const std::string& path, const VideoInfo& vi,
                                               const EncoderSettings& settings, const AudioCopy& audio);

}  // namespace PellixHost
