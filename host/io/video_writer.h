// Where a run's frames go, chosen by the output's name in one place: "-", .y4m and a name
// without an extension (/dev/null, a named pipe) are YUV4MPEG2; any other name is a video file
// of the container its extension names, encoded through FFmpeg's libraries.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/io/output_file.h"
#include "interface/plugin_interface.h"
#include "host/core/stream_metadata.h"

namespace PellixHost {

class VideoWriter {
public:
    virtual ~VideoWriter() = default;
    // Frame n of the clip, in order. Throws HostError when it cannot be written or encoded.
    virtual void writeFrame(int n, const VideoFrame& frame) = 0;
    // After the last frame: an encoder gives out what it holds and the container is closed.
    virtual void finish() {}
    // The run stopped before its end, but nothing of the writer failed (an input did, or a signal
    // came): closes what it holds so that the frames so far make a whole file. False when that
    // cannot be done; the output is then given up.
    virtual bool closeEarly() { return true; }
};

// The encoder a run's --codec, --crf and --encoder-option ask for.
struct EncoderSettings {
    std::string codec;  // an encoder's name; "" for the one the container's name implies
    int crf = -1;       // -1: the encoder's default (18 for libx264)
    std::vector<std::pair<std::string, std::string>> options;  // in the order given
    bool given() const { return !codec.empty() || crf >= 0 || !options.empty(); }
};

// What a run does with the audio of the file its frames are.
struct AudioSettings {
    bool leaveOut = false;  // --no-audio: left out without a word
    int start = 0;          // the run's first frame and its count (-1: to the end)
    int count = -1;
    // The first VideoSource with audio that the script opened, for the note when the output's
    // frames do not come from any (a clip's audio goes with its first clip through filters).
    std::shared_ptr<const AudioSource> scriptAudio;
};

// The audio an encoded output copies: the source's tracks, up to the end of its `frames`
// frames or, for 0, all of it.
struct AudioCopy {
    std::shared_ptr<const AudioSource> source;
    int frames = 0;
};

// The extension of a path's last component in lower case ("mkv"); "" when it has none.
std::string outputExtension(const std::string& path);

// Whether `path` is written as YUV4MPEG2: "-", a .y4m name or a name without an extension.
bool writesYuv4mpeg(const std::string& path);

// Picks the writer for `path`. Throws HostError, before anything is written, for a name no
// container is known by, or settings the writer cannot take (any of them, for YUV4MPEG2). The
// clip's audio goes into an encoded output when the run writes the frames of its source one for
// one from the first; where it cannot go, the user hears why it is left out.
std::unique_ptr<VideoWriter> makeVideoWriter(OutputFile& out, const std::string& path, const VideoInfo& vi,
                                             const EncoderSettings& settings, const AudioSettings& audio = {});

}  // namespace PellixHost
