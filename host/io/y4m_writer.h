// Writing a clip's frames as a YUV4MPEG2 stream.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/uio.h>

#include "host/io/output_file.h"
#include "interface/plugin_interface.h"
#include "host/core/stream_metadata.h"
#include "host/io/video_writer.h"

namespace PellixHost {

class Y4MWriter : public VideoWriter {
public:
    // The stream header goes out with the first frame, so a run that fails before it leaves
    // no header-only file. A source's other header tags and frame parameters (VideoInfo's
    // hostMetadata) are written with the rest.
    Y4MWriter(OutputFile& out, const VideoInfo& vi);
    // Writes frame n: its FRAME line, then its planes straight from the frame, in one
    // gathering write.
    void writeFrame(int n, const VideoFrame& frame) override;

private:
    OutputFile& out_;
    VideoInfo vi_;
    std::shared_ptr<StreamMetadata> metadata_;
    std::string header_;
    std::string frameLine_;
    std::vector<iovec> pieces_;
};

}  // namespace PellixHost
