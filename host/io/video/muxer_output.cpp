/*
 * Ties a libavformat muxer, picked by the path's extension, to an OutputFile through a custom
 * AVIOContext. Callers construct it, add streams, call start() for the header, write packets
 * through context() and end with finish(). An exception from the output must not unwind through
 * the C library, so writeOut stores it in ioFailure_ and returns an error code, and fail()
 * rethrows it once the library call is back.
 */
#include "host/io/video/muxer_output.h"

#include <cerrno>

#include "host/core/host_error.h"
#include "host/io/video_writer.h"

namespace PellixHost {

namespace {
constexpr int kIoBufferBytes = 1 << 16;
}

MuxerOutput::MuxerOutput(OutputFile& out, const std::string& path) : out_(out), name_("'" + path + "'") {
    Av::captureLibraryLog();
    const std::string ext = outputExtension(path);
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str());
    if (!raw)
        throw HostError(name_ + ": no container is known by the extension ." + ext +
                        "; name the output .mkv, .nut or .avi (FFV1), .mp4 or .mov (H.264), or .y4m or - "
                        "(YUV4MPEG2)");
    muxer_.reset(raw);
    const AVOutputFormat& muxer = *muxer_->oformat;
    container_ = std::string("the ") + muxer.long_name + " container (." + ext + ")";
    if (muxer.flags & AVFMT_NOFILE)
        throw HostError(name_ + ": ." + ext + " names the " + muxer.name +
                        " writer, which makes files of its own (for one picture, use pellix snapshot)");
    if (muxer.video_codec == AV_CODEC_ID_NONE)
        throw HostError(name_ + ": the " + muxer.long_name + " container (." + ext + ") holds no video");
    // Comes from av_malloc because the AVIOContext takes the buffer over and may replace it; until
    // avio_alloc_context succeeds it is still ours, hence the av_free below.
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) throw std::bad_alloc();
    // The 1 opens the context for writing. The callbacks get `this` as their opaque pointer, so
    // the object must stay at its address.
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &writeOut, &seekOut);
    if (!io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    io_.reset(io);
    // A pipe cannot go back; the containers that must (MP4 fills in its index at the end) say
    // so when the header is written.
    io_->seekable = out_.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    muxer_->pb = io_.get();
}

AVStream& MuxerOutput::newStream() {
    AVStream* stream = avformat_new_stream(muxer_.get(), nullptr);
    if (!stream) throw std::bad_alloc();
    return *stream;
}

void MuxerOutput::start() {
    Av::forgetLogged();
    const int r = avformat_write_header(muxer_.get(), nullptr);
    // The pipe is blamed only when the output itself has not failed; a stored exception goes
    // through fail() and keeps its own message.
    if (r < 0 && !io_->seekable && !ioFailure_)
        throw HostError("cannot start " + name_ + ": " + Av::errorText(r) + "; this container goes back to fill " +
                        "in its index, so it needs a file, not a pipe (.mkv and .nut can be written to a pipe)");
    if (r < 0) fail("cannot start", r);
}

void MuxerOutput::finish() {
    Av::forgetLogged();
    const int r = av_write_trailer(muxer_.get());
    if (r < 0) fail("cannot finish", r);
    avio_flush(io_.get());
    // avio_flush returns nothing, so a failed last write has to be read from the context's error
    // field.
    if (io_->error < 0) fail("cannot finish", io_->error);
}

void MuxerOutput::fail(const char* what, int code) const {
    if (ioFailure_) std::rethrow_exception(ioFailure_);
    throw HostError(std::string(what) + " " + name_ + ": " + Av::errorText(code));
}

int MuxerOutput::writeOut(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<MuxerOutput*>(opaque);
    try {
        self->out_.write(data, static_cast<size_t>(size));
        return size;
    } catch (...) {
        // Keeps the first failure, since later ones may merely follow from it.
        if (!self->ioFailure_) self->ioFailure_ = std::current_exception();
        return AVERROR(EIO);
    }
}

int64_t MuxerOutput::seekOut(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MuxerOutput*>(opaque);
    if (whence & AVSEEK_SIZE) return -1;
    // AVSEEK_FORCE is a flag libavformat may add to whence, so it is masked off before the output
    // sees the value.
    const int64_t at = self->out_.seek(offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

}  // namespace PellixHost
