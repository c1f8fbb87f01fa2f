// A libavformat muxer for an output, chosen by the output's name and writing through an
// OutputFile (so that a full disk or a closed pipe keeps the file's own message). What the
// encoded writer and the joining of segments share.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "host/io/output_file.h"
#include "host/io/video/av_support.h"

namespace PellixHost {

class MuxerOutput {
public:
    // Throws HostError for a name no container is known by, a container that writes files of
    // its own or holds no video.
    MuxerOutput(OutputFile& out, const std::string& path);
    MuxerOutput(const MuxerOutput&) = delete;
    MuxerOutput& operator=(const MuxerOutput&) = delete;

    AVFormatContext& context() { return *muxer_; }
    const AVOutputFormat& format() const { return *muxer_->oformat; }
    // "the Matroska container (.mkv)", for messages.
    const std::string& containerName() const { return container_; }
    // "'out.mkv'"
    const std::string& name() const { return name_; }

    // A new track; throws std::bad_alloc when the library cannot make one.
    AVStream& newStream();
    // Writes the header; a container that must go back to fill it in says so on a pipe.
    void start();
    // The trailer, and everything flushed to the file.
    void finish();
    // Throws for a failed call of the library with the code it returned: a failed write
    // through the output is rethrown as the output threw it (its message, and ReaderClosed for a
    // closed pipe).
    [[noreturn]] void fail(const char* what, int code) const;

private:
    struct ContextFreer {
        void operator()(AVFormatContext* c) const { avformat_free_context(c); }
    };
    struct IoFreer {
        void operator()(AVIOContext* io) const {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    };
    static int writeOut(void* opaque, uint8_t* data, int size);
    static int64_t seekOut(void* opaque, int64_t offset, int whence);

    OutputFile& out_;
    std::string name_;
    std::string container_;
    std::unique_ptr<AVFormatContext, ContextFreer> muxer_;
    std::unique_ptr<AVIOContext, IoFreer> io_;
    std::exception_ptr ioFailure_;  // the output's own failure (a full disk, a closed pipe), kept whole
};

}  // namespace PellixHost
