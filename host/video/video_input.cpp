/*
 * Turns a path into an open libavformat context, then picks the stream to decode from it. Paths
 * that cannot work are refused before the library sees them, and each failure becomes a HostError
 * that starts with the caller's `what`. The track choice needs the stream information that opening
 * has read, and its errors list the tracks so that a script's author can pick another.
 */
#include "host/video/video_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"

namespace PellixHost {

namespace {

// Cover art in a container appears as a video stream too; without the second test a music file
// with a cover would pass for video.
bool isPicture(const AVStream& s) {
    return s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

std::string describeTrack(const AVStream& s) {
    const AVCodecParameters& p = *s.codecpar;
    // The library returns null for a type it has no name for, hence the fallback.
    const char* type = av_get_media_type_string(p.codec_type);
    std::string text = std::string(type ? type : "data") + " (" + avcodec_get_name(p.codec_id);
    if (p.codec_type == AVMEDIA_TYPE_VIDEO && p.width > 0)
        text += ", " + std::to_string(p.width) + "x" + std::to_string(p.height);
    if (s.disposition & AV_DISPOSITION_ATTACHED_PIC) text += ", a cover picture";
    return text + ")";
}

}  // namespace

Av::InputPtr openVideoInput(const std::string& path, const std::string& what) {
    Av::captureLibraryLog();
    // The libraries would take "http:..." or "concat:..." for a protocol; a script names files.
    if (path == "-")
        throw HostError(what + ": VideoSource reads files, which it can seek in; a YUV4MPEG2 stream on standard input "
                               "is read by Y4MSource(\"-\")");
    // Asked before libavformat is, so that a missing file or a directory gets the system's plain
    // reason.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw HostError(what + ": cannot open: " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw HostError(what + ": is a directory");
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    // Some containers (AVI) leave the presentation time of reordered pictures out; the
    // library fills them in from the ones around them.
    raw->flags |= AVFMT_FLAG_GENPTS;
    AVDictionary* options = nullptr;
    // The whitelist also binds whatever the opened file refers to, such as a playlist's entries;
    // the "file:" prefix below keeps a name with a colon in it from being read as a protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    Av::forgetLogged();
    const int opened = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    // The open call leaves the entries it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        // raw is freed by the failed call.
        if (opened == AVERROR_INVALIDDATA)
            throw HostError(what + ": not a file that FFmpeg's libraries can read, or damaged or truncated: " +
                            Av::errorText(opened));
        throw HostError(what + ": cannot open: " + Av::errorText(opened));
    }
    // Owned from here on, so the throw below releases the context.
    Av::InputPtr input(raw);
    Av::forgetLogged();
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) throw HostError(what + ": cannot read the file's streams: " + Av::errorText(found));
    return input;
}

std::string describeTracks(const AVFormatContext& input) {
    std::string text;
    for (unsigned i = 0; i < input.nb_streams; ++i)
        text += (i ? ", " : "") + std::to_string(i) + ": " + describeTrack(*input.streams[i]);
    return text.empty() ? "none" : text;
}

int chooseVideoTrack(const AVFormatContext& input, int track, const std::string& what) {
    const std::string tracks = " (the file's tracks: " + describeTracks(input) + ")";
    if (track >= 0) {
        // Indices start at 0: with two streams, track 2 is refused here. The sign is already
        // checked, so the cast keeps the value.
        if (static_cast<unsigned>(track) >= input.nb_streams)
            throw HostError(what + ": there is no track " + std::to_string(track) + tracks);
        if (!isPicture(*input.streams[track]))
            throw HostError(what + ": track " + std::to_string(track) + " is not video" + tracks);
        return track;
    }
    const int best = av_find_best_stream(const_cast<AVFormatContext*>(&input), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The library's best can be a cover picture or a negative error; either way the first real
    // video stream is taken instead.
    if (best >= 0 && isPicture(*input.streams[best])) return best;
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (isPicture(*input.streams[i])) return static_cast<int>(i);
    throw HostError(what + ": the file has no video track" + tracks);
}

}  // namespace PellixHost
