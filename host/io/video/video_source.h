// VideoSource: a track of a video file as a clip, frame-exact at any frame, shared by the
// workers.
#pragma once

#include <memory>
#include <string>

#include "interface/plugin_interface.h"
#include "host/io/video/video_input.h"

namespace PellixHost {

struct VideoSourceOptions {
    int track = -1;          // the stream index; -1 for the best video track
    std::string format;      // "" for the nearest layout the module takes, else its name ("420")
    int bits = 0;            // 0 for the least depth of at least the pictures', else 8 to 16
    int threads = 0;         // decoding threads; 0 for the library's choice (processors + 1, at most 16)
    size_t cacheFrames = 4;  // frames kept for the workers that ask for them next
    unsigned maxDecoders = 0;  // 0: by the track (one, or one per processor for keyframes alone); else at most this
    // A damaged frame (or one decoded from a damaged picture) is an error naming it; with
    // conceal, it is what the decoder makes of it, the same whatever the order of reading,
    // with a warning naming it.
    bool conceal = false;
};

// Opens and indexes path; says on standard error what it converts and what it assumes. Throws
// HostError for a file it cannot read, a track that is not there, a codec it cannot decode.
PClip openVideoSource(const std::string& path, const VideoSourceOptions& options, IScriptEnvironment* env);
// The same over bytes of any origin (the fuzz target's, in memory), called `name`.
PClip openVideoSource(const std::shared_ptr<VideoBytes>& bytes, const std::string& name,
                      const VideoSourceOptions& options, IScriptEnvironment* env);

}  // namespace PellixHost
