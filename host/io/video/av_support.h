// What the video code shares about FFmpeg's libraries: owners of their objects, their error
// codes as text, and their log kept off the terminal.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace PellixHost::Av {

// Closes an input of openVideoInput with the I/O context it reads through (video_input.cpp).
void closeInput(AVFormatContext* input);

struct InputCloser {
    void operator()(AVFormatContext* c) const { closeInput(c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

// New objects; throw std::bad_alloc when the library cannot allocate them.
FramePtr newFrame();
PacketPtr newPacket();

// The library's text for an error code, followed by the last error it logged on this thread
// when that says more ("moov atom not found").
std::string errorText(int code);
// Forgets what the libraries logged on this thread, before a call whose failure errorText reports.
void forgetLogged();

// The libraries log to standard error on their own; from the first call on, their messages are
// kept (the last error of each thread, for errorText) instead of printed.
void captureLibraryLog();

// Receives the errors a decoder logs, from whichever thread logs them. A decoder that conceals
// damage (a CRC mismatch in an FFV1 slice, a broken MJPEG scan) says so only in its log.
class LogListener {
public:
    virtual ~LogListener() = default;
    virtual void logged(const std::string& message) = 0;
};
// Routes the errors that `codec` (and the contexts its threads copy from it) logs to `listener`,
// until stopListening. Uses the context's opaque field.
void listen(AVCodecContext& codec, LogListener& listener);
void stopListening(LogListener& listener);

// The pixel format's name ("yuv420p10le"), or "unknown".
std::string pixelFormatName(int format);

}  // namespace PellixHost::Av
