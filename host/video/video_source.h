// VideoSource: a track of a video file as a clip, frame-exact at any frame, shared by the
// workers.
#pragma once

#include <string>

#include "host/plugin_interface.h"

namespace PellixHost {

struct VideoSourceOptions {
    int track = -1;          // the stream index; -1 for the best video track
    std::string format;      // "" for the nearest layout the module takes, else its name ("420")
    int bits = 0;            // 0 for the least depth of at least the pictures', else 8 to 16
    int threads = 0;         // decoding threads; 0 for the library's choice (processors + 1, at most 16)
    size_t cacheFrames = 4;  // frames kept for the workers that ask for them next
    unsigned maxDecoders = 0;  // 0: by the track (one, or one per processor for keyframes alone); else at most this
};

// Opens and indexes path; says on standard error what it converts and what it assumes. Throws
// HostError for a file it cannot read, a track that is not there, a codec it cannot decode.
PClip openVideoSource(const std::string& path, const VideoSourceOptions& options, IScriptEnvironment* env);

}  // namespace PellixHost
