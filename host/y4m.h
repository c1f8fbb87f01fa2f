// YUV4MPEG2: reading 8-bit 4:2:0 streams into clips and writing clips back as streams.
#pragma once

#include <string>

#include "host/output_file.h"
#include "host/plugin_interface.h"

namespace PellixHost {

// Reads the stream header line (without its newline) into a VideoInfo. `what` prefixes errors.
// Refuses sizes outside 1..16384 or odd, colour spaces other than 8-bit 4:2:0, and malformed
// tags. numFrames is left at 0.
VideoInfo parseY4MHeader(const std::string& line, const std::string& what);
// The header line for vi, with its newline; rate, aspect, interlacing and chroma siting kept.
std::string formatY4MHeader(const VideoInfo& vi);
// Bytes of one frame's picture data.
size_t y4mFrameBytes(const VideoInfo& vi);

// A clip read from a stream that can only be read once, front to back (a pipe). Frames are
// read as workers ask for them and dropped once the output has moved past them, so memory
// holds only the frames in flight. Its length is kStreamLength until the stream ends.
class Y4MStreamClip : public IClip {
public:
    virtual ~Y4MStreamClip() = default;
    // Reads ahead until frame n is held; false when the stream ends before it. Throws HostError
    // for a truncated or malformed frame.
    virtual bool ensure(int n) = 0;
    // Frames before n - kHistory will not be asked for again.
    virtual void setLowWater(int n) = 0;
    // Frames read so far.
    virtual int framesRead() = 0;

    // How many frames before the oldest frame still in the making stay held (temporal filters
    // look one frame back).
    static constexpr int kHistory = 4;
};

struct Y4MOpenResult {
    PClip clip;
    Y4MStreamClip* stream = nullptr;  // set when the input is a pipe rather than a file
};

// Opens path ("-" for standard input). A regular file is indexed up front and read from any
// thread at any frame; anything else is read as a stream. `cacheFrames` frames stay cached.
// Throws HostError for a missing file or a bad header.
Y4MOpenResult openY4M(const std::string& path, size_t cacheFrames);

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
