// Opening a video through libavformat and choosing its video track. The bytes come from one
// regular file (or, for the fuzz target, from memory) through an I/O context of our own, so no
// demuxer opens another file, a protocol or a device behind the script's back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/io/video/av_support.h"

namespace PellixHost {

// The bytes of one video, read at any offset by any number of readers at once.
class VideoBytes {
public:
    virtual ~VideoBytes() = default;
    // Up to `size` bytes at `offset` into data: the count, 0 at the end, or a negative AVERROR.
    virtual int read(int64_t offset, uint8_t* data, int size) = 0;
    virtual int64_t size() const = 0;
};

// A regular file, opened now. Throws HostError naming `what` for a missing file, a directory,
// and at once for a named pipe, a socket or a device (a pipe with no writer would block forever;
// none of them can be read twice, as the index and the decoders must).
std::shared_ptr<VideoBytes> openVideoFile(const std::string& path, const std::string& what);
// Bytes held in memory.
std::shared_ptr<VideoBytes> videoBytesInMemory(std::string bytes);

// Opens the bytes with the demuxer their contents call for and reads the stream information.
// `name` is what the libraries see as the file's name (they guess from its extension when the
// contents leave it open). Throws HostError naming `what` for bytes the libraries cannot read,
// and for demuxers that read other files (concat lists, playlists), the network or scripts.
Av::InputPtr openVideoInput(const std::shared_ptr<VideoBytes>& bytes, const std::string& name,
                            const std::string& what);
// The same for a regular file (openVideoFile).
Av::InputPtr openVideoInput(const std::string& path, const std::string& what);

// The stream index of the video track: the one `track` names, or the best one when track < 0.
// Throws HostError naming the file's tracks when there is no such track, it is not video, or
// the file has no video at all.
int chooseVideoTrack(const AVFormatContext& input, int track, const std::string& what);

// The file's tracks for messages: "0: audio (aac), 1: video (h264, 64x48)".
std::string describeTracks(const AVFormatContext& input);

}  // namespace PellixHost
