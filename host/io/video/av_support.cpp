/*
 * Turns the log of FFmpeg's libraries into text for error messages and into calls to listeners.
 * captureLibraryLog installs keepMessage, which stores the last error per thread. errorText adds
 * that error to the text of a code and clears it; a caller therefore uses forgetLogged before the
 * call it will report on, or an older message could be attached.
 */
#include "host/io/video/av_support.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <mutex>
#include <new>
#include <set>

namespace PellixHost::Av {

namespace {

thread_local std::string lastLogged;

std::mutex listenersLock;
std::set<LogListener*> listeners;

// The listener of the decoder that logged, if the object is one of ours: a codec context (or a
// thread's copy of one) whose opaque names a listener still listening.
void tellListener(void* object, const std::string& text) {
    // The library's logging objects begin with a pointer to their AVClass. Comparing it shows that
    // the object is a codec context before the cast below relies on that.
    if (!object || *static_cast<const AVClass* const*>(object) != avcodec_get_class()) return;
    auto* listener = static_cast<LogListener*>(static_cast<AVCodecContext*>(object)->opaque);
    // Held during logged() too, so no call is running or can follow once stopListening has
    // returned. For the same reason logged() must not call listen or stopListening.
    std::lock_guard<std::mutex> guard(listenersLock);
    if (listener && listeners.count(listener)) listener->logged(text);
}

void keepMessage(void* object, int level, const char* format, va_list args) {
    // Lower levels are graver, so warnings and chatter are dropped here.
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int prefix = 0;
    av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The prefix names the component ("[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5581...]"), pointer and
    // all; the message alone reads better.
    const size_t close = text.find("] ");
    if (!text.empty() && text[0] == '[' && close != std::string::npos) text.erase(0, close + 2);
    if (text.empty()) return;
    lastLogged = text;
    tellListener(object, text);
}

}  // namespace

FramePtr newFrame() {
    AVFrame* f = av_frame_alloc();
    if (!f) throw std::bad_alloc();
    return FramePtr(f);
}

PacketPtr newPacket() {
    AVPacket* p = av_packet_alloc();
    if (!p) throw std::bad_alloc();
    return PacketPtr(p);
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string result = text;
    // A logged message equal to the code's own text is not repeated in brackets.
    if (!lastLogged.empty() && lastLogged != result) result += " (" + lastLogged + ")";
    lastLogged.clear();
    return result;
}

void forgetLogged() { lastLogged.clear(); }

void captureLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&keepMessage); });
}

void listen(AVCodecContext& codec, LogListener& listener) {
    captureLibraryLog();
    std::lock_guard<std::mutex> guard(listenersLock);
    listeners.insert(&listener);
    codec.opaque = &listener;
}

void stopListening(LogListener& listener) {
    std::lock_guard<std::mutex> guard(listenersLock);
    listeners.erase(&listener);
}

std::string pixelFormatName(int format) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name ? name : "unknown";
}

}  // namespace PellixHost::Av
