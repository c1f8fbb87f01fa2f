// The audio tracks of a video file copied packet by packet into an encoded output beside its
// video, which is the file's frames one for one: in step with the frames written, and in the
// same time, frame 0 of the output at the file's frame 0.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/io/video/av_support.h"
#include "host/io/video/muxer_output.h"
#include "host/io/video_writer.h"

namespace PellixHost {

class AudioCopier {
public:
    // Opens the file and adds to `muxer` (before its header) a track for each of the file's audio
    // tracks that its container takes; says once which it leaves out and why. Throws HostError
    // when the file cannot be opened again.
    AudioCopier(MuxerOutput& muxer, const AudioCopy& copy);
    AudioCopier(const AudioCopier&) = delete;
    AudioCopier& operator=(const AudioCopier&) = delete;

    // Copies the packets that begin before `until` microseconds of the output; at the end, all of
    // them (INT64_MAX), or those before the end of the frames written when the run is cut short.
    void copyUntil(int64_t until);

    // When the end of `frames` frames of the output falls, in microseconds.
    int64_t endOfFrames(int64_t frames) const;

private:
    bool read();

    MuxerOutput& muxer_;
    AudioCopy copy_;
    Av::InputPtr input_;
    std::vector<std::pair<int, AVStream*>> tracks_;  // the file's track, and the output's
    Av::PacketPtr packet_;
    bool held_ = false;  // packet_ holds the next one to copy
    bool ended_ = false;
};

}  // namespace PellixHost
