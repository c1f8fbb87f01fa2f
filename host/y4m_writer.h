// Writing a clip's frames as a YUV4MPEG2 stream.
#pragma once

#include <string>
#include <vector>

#include <sys/uio.h>

#include "host/output_file.h"
#include "host/plugin_interface.h"
#include "host/video_writer.h"

namespace PellixHost {

class Y4MWriter : public VideoWriter {
public:
    // The stream header goes out with the first frame, so a run that fails before it leaves
    // no header-only file.
    Y4MWriter(OutputFile& out, const VideoInfo& vi);
    // Writes the frame's planes straight from the frame, with one gathering write.
    void writeFrame(const VideoFrame& frame) override;

private:
    OutputFile& out_;
    VideoInfo vi_;
    std::string header_;
    std::vector<iovec> pieces_;
};

}  // namespace PellixHost
