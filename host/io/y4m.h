// YUV4MPEG2 sources: a file or a stream (pipe) opened as a clip.
#pragma once

#include <optional>
#include <string>

#include "host/core/file_identity.h"

#include "interface/plugin_interface.h"
#include "host/io/y4m_format.h"
#include "host/io/y4m_writer.h"

namespace PellixHost {

// A clip read from a stream that can only be read once, front to back (a pipe). Frames are
// read as workers ask for them and dropped once the output has moved past them, so memory
// holds only the frames in flight. Its length is kStreamLength until the stream ends.
class Y4MStreamClip : public IClip {
public:
    virtual ~Y4MStreamClip() = default;
    // Reads ahead until frame n is held (new frames from env); false when the stream ends before
    // it. Throws HostError for a truncated or malformed frame.
    virtual bool ensure(int n, IScriptEnvironment* env) = 0;
    // Frames before n - history will not be asked for again: the output needs none before n,
    // and the script's filters look back `history` frames from there.
    virtual void setLowWater(int n, int history) = 0;
    // Frames read so far.
    virtual int framesRead() = 0;
    // The bytes of one frame of the stream.
    virtual size_t frameBytes() const = 0;
    // What to say when a run that starts at frame n finds the stream ended before it: the same
    // words a file of that many frames gets.
    virtual std::string endMessage(int n) = 0;

    // How many frames before the oldest frame still in the making stay held while the script's
    // readers have not said how far they look back.
    static constexpr int kHistory = 4;
};

struct Y4MOpenResult {
    PClip clip;
    Y4MStreamClip* stream = nullptr;  // set when the input is a pipe rather than a file
    std::optional<FileIdentity> identity;  // of the file or pipe read
};

// Opens path ("-" for standard input). A regular file is indexed up front and read from any
// thread at any frame; anything else is read as a stream. Throws HostError for a missing file or
// a bad header.
Y4MOpenResult openY4M(const std::string& path);

}  // namespace PellixHost
