// Writing a clip's frames as a YUV4MPEG2 stream.
#pragma once

#include <string>

#include "host/output_file.h"
#include "host/plugin_interface.h"

namespace PellixHost {

// Writes a clip's frames as a YUV4MPEG2 stream.
class Y4MWriter {
public:
    Y4MWriter(OutputFile& out, const VideoInfo& vi);
    void writeFrame(const VideoFrame& frame);

private:
    OutputFile& out_;
    VideoInfo vi_;
    std::string buffer_;
};

}  // namespace PellixHost
