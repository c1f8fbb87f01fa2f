/*
 * Opens a media file, or bytes already in memory, as an FFmpeg input that reads through this
 * code's own callbacks, and picks the video track in it. A path is first checked and opened as a
 * VideoBytes; openVideoInput then wraps that in a Reader with its own position, probes the format,
 * turns away demuxers that read other sources, and only then lets the demuxer open. Several inputs
 * can share one VideoBytes, since the position is kept in the Reader. The I/O context and the
 * Reader belong to this code, not to the library, so closeInput and the failure paths free them
 * through freeIo.
 */
#include "host/io/video/video_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "host/core/host_error.h"

namespace PellixHost {

namespace {

// Cover art is stored as a video stream with a disposition flag, so the codec type alone would let
// it pass as a track.
bool isPicture(const AVStream& s) {
    return s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// Gives text such as "video (h264, 1920x1080)"; a stream whose type has no name is called "data".
std::string describeTrack(const AVStream& s) {
    const AVCodecParameters& p = *s.codecpar;
    const char* type = av_get_media_type_string(p.codec_type);
    std::string text = std::string(type ? type : "data") + " (" + avcodec_get_name(p.codec_id);
    if (p.codec_type == AVMEDIA_TYPE_VIDEO && p.width > 0)
        text += ", " + std::to_string(p.width) + "x" + std::to_string(p.height);
    if (s.disposition & AV_DISPOSITION_ATTACHED_PIC) text += ", a cover picture";
    return text + ")";
}

}  // namespace

namespace {

// Owns the descriptor and closes it. The size is the one given at construction and does not follow
// a file that grows.
class FileBytes : public VideoBytes {
public:
    FileBytes(int fd, int64_t size) : fd_(fd), size_(size) {}
    ~FileBytes() override { ::close(fd_); }
    // pread takes the offset with the call and leaves the descriptor's own position alone, so
    // readers sharing the descriptor do not move each other. Returns 0 at the end of the file and
    // a negative AVERROR on failure; a call interrupted by a signal is repeated.
    int read(int64_t offset, uint8_t* data, int size) override {
        for (;;) {
            const ssize_t n = ::pread(fd_, data, static_cast<size_t>(size), static_cast<off_t>(offset));
            if (n >= 0) return static_cast<int>(n);
            if (errno != EINTR) return AVERROR(errno);
        }
    }
    int64_t size() const override { return size_; }

private:
    int fd_;
    int64_t size_;
};

class MemoryBytes : public VideoBytes {
public:
    explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    int read(int64_t offset, uint8_t* data, int size) override {
        // An offset outside the bytes reads as the end, and a read across the end is cut short: of
        // 10 bytes, 8 asked for at offset 6 give 4.
        if (offset < 0 || offset >= static_cast<int64_t>(bytes_.size())) return 0;
        const size_t n = std::min(static_cast<size_t>(size), bytes_.size() - static_cast<size_t>(offset));
        std::memcpy(data, bytes_.data() + offset, n);
        return static_cast<int>(n);
    }
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }

private:
    std::string bytes_;
};

// One reader's place in the bytes: the opaque of its I/O context, and of its format context.
struct Reader {
    // Shared ownership keeps the bytes alive for as long as an input reads them.
    std::shared_ptr<VideoBytes> bytes;
    int64_t position = 0;
};

constexpr int kIoBufferBytes = 1 << 16;

// A VideoBytes reports its end as 0, but the library expects AVERROR_EOF from a read callback. The
// position moves by what was really read, so a short read continues in the right place.
int readBytes(void* opaque, uint8_t* data, int size) {
    auto* reader = static_cast<Reader*>(opaque);
    const int n = reader->bytes->read(reader->position, data, size);
    if (n > 0) reader->position += n;
    return n == 0 ? AVERROR_EOF : n;
}

// AVSEEK_SIZE asks for the size and must leave the position alone. AVSEEK_FORCE is only a hint and
// is masked off before the switch. A position past the end is accepted, and the next read there
// reports the end; one before the start is refused without moving.
int64_t seekBytes(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<Reader*>(opaque);
    const int64_t size = reader->bytes->size();
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = -1;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = reader->position + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return AVERROR(EINVAL);
    }
    if (to < 0) return AVERROR(EINVAL);
    reader->position = to;
    return to;
}

// Demuxers may open further files, URLs or devices by name (a playlist's entries, a reference of
// an index): none of that reaches beyond the one file a script names.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The buffer is freed through io->buffer because the library may have replaced the one first
// allocated. A null io is accepted, and the Reader goes last because the I/O context points to it.
void freeIo(AVIOContext* io, Reader* reader) {
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    delete reader;
}

// What a demuxer reads besides the bytes it is given, for those that must not be used.
const char* readsBeyondTheFile(const char* name) {
    struct Refused {
        const char* name;
        const char* reads;
    };
    static const Refused kRefused[] = {
        {"concat", "a list of other files"}, {"hls", "a playlist of other files"},
        {"dash", "a manifest of other files"},       {"imf", "a composition of other files"},
        {"sdp", "a description of network streams"}, {"rtsp", "a network stream"},
        {"rtp", "a network stream"},                 {"avisynth", "a script it runs"},
        {"vapoursynth", "a script it runs"},
    };
    // Null means that the demuxer may be used; otherwise the text completes the error message in
    // openVideoInput.
    for (const Refused& r : kRefused)
        if (std::strcmp(name, r.name) == 0) return r.reads;
    return nullptr;
}

}  // namespace

// The type is checked before opening, so that a pipe or device found at the path is not opened at
// all, and again on the descriptor, because the path may lead to something else by then.
std::shared_ptr<VideoBytes> openVideoFile(const std::string& path, const std::string& what) {
    if (path == "-")
        throw HostError(what + ": VideoSource reads files, which it can seek in; a YUV4MPEG2 stream on standard input "
                               "is read by Y4MSource(\"-\")");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw HostError(what + ": cannot open: " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw HostError(what + ": is a directory");
    // An empty string stands for a regular file; any other result is worded to follow "this is" in
    // the messages below.
    auto notRegular = [&](const struct stat& s) -> std::string {
        if (S_ISFIFO(s.st_mode))
            return "a pipe; a YUV4MPEG2 stream from a pipe is read by Y4MSource, and from standard input by "
                   "Y4MSource(\"-\")";
        if (S_ISSOCK(s.st_mode)) return "a socket";
        if (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode)) return "a device";
        return S_ISREG(s.st_mode) ? "" : "not a file";
    };
    std::string kind = notRegular(st);
    if (!kind.empty()) throw HostError(what + ": VideoSource needs a regular file it can seek in, and this is " + kind);
    // Not blocking, should a pipe take the file's place meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw HostError(what + ": cannot open: " + std::strerror(errno));
    // fstat refills st from the open descriptor, so the size used below is that of the file really
    // opened. If fstat itself fails, kind is still empty from the first check and the message
    // falls back to "not one".
    if (::fstat(fd, &st) != 0 || !(kind = notRegular(st)).empty()) {
        ::close(fd);
        throw HostError(what + ": VideoSource needs a regular file it can seek in, and this is " +
                        (kind.empty() ? "not one" : kind));
    }
    return std::make_shared<FileBytes>(fd, static_cast<int64_t>(st.st_size));
}

std::shared_ptr<VideoBytes> videoBytesInMemory(std::string bytes) {
    return std::make_shared<MemoryBytes>(std::move(bytes));
}

// Until the format context is open, each failure path has to free the reader and the I/O context
// itself, since nothing else owns them yet.
Av::InputPtr openVideoInput(const std::shared_ptr<VideoBytes>& bytes, const std::string& name,
                            const std::string& what) {
    Av::captureLibraryLog();
    auto* reader = new Reader{bytes, 0};
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    // Write flag 0 and a null write callback make the context read-only. The reader passed here
    // comes back as `opaque` in readBytes and seekBytes.
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, reader, &readBytes, nullptr, &seekBytes)
                             : nullptr;
    // Either allocation may have failed: av_free accepts a null buffer, and a buffer that no
    // context took over must be freed here.
    if (!io) {
        av_free(buffer);
        delete reader;
        throw std::bad_alloc();
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    Av::forgetLogged();
    const AVInputFormat* format = nullptr;
    // Probing is done apart from avformat_open_input so that the demuxer's name is known, and can
    // be refused, before that demuxer reads anything.
    const int probed = av_probe_input_buffer2(io, &format, name.c_str(), nullptr, 0, 0);
    if (probed < 0 || !format) {
        freeIo(io, reader);
        throw HostError(what + ": not a file that FFmpeg's libraries can read, or damaged or truncated: " +
                        Av::errorText(probed < 0 ? probed : AVERROR_INVALIDDATA));
    }
    if (const char* reads = readsBeyondTheFile(format->name)) {
        freeIo(io, reader);
        throw HostError(what + ": this is read by the libraries' " + format->name + " demuxer (" +
                        (format->long_name ? format->long_name : format->name) + "), which reads " + reads +
                        "; VideoSource opens one media file: name that file itself");
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        freeIo(io, reader);
        throw std::bad_alloc();
    }
    // The reader is stored in the format context as well, which is where closeInput finds it
    // again.
    raw->pb = io;
    raw->opaque = reader;
    raw->io_open = &refuseOpen;
    // Some containers (AVI) leave the presentation time of reordered pictures out; the
    // library fills them in from the ones around them.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_GENPTS;
    Av::forgetLogged();
    // Passing the probed format makes the library open with the very demuxer that was checked,
    // without a second guess.
    const int opened = avformat_open_input(&raw, name.c_str(), format, nullptr);
    if (opened < 0) {
        // raw is freed by the failed call; the I/O context is ours.
        freeIo(io, reader);
        if (opened == AVERROR_INVALIDDATA)
            throw HostError(what + ": not a file that FFmpeg's libraries can read, or damaged or truncated: " +
                            Av::errorText(opened));
        throw HostError(what + ": cannot open: " + Av::errorText(opened));
    }
    // From here on the InputPtr holds the context, so the failure below has no freeIo of its own.
    Av::InputPtr input(raw);
    Av::forgetLogged();
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) throw HostError(what + ": cannot read the file's streams: " + Av::errorText(found));
    return input;
}

Av::InputPtr openVideoInput(const std::string& path, const std::string& what) {
    return openVideoInput(openVideoFile(path, what), path, what);
}

namespace Av {

// Both pointers are fetched first because avformat_close_input frees the context and nulls its
// pointer. With custom I/O the library leaves pb alone, and it is freed last because a demuxer may
// still use it while closing.
void closeInput(AVFormatContext* input) {
    AVIOContext* io = (input->flags & AVFMT_FLAG_CUSTOM_IO) ? input->pb : nullptr;
    auto* reader = static_cast<Reader*>(input->opaque);
    avformat_close_input(&input);
    freeIo(io, reader);
}

}  // namespace Av

// Gives a list such as "0: video (h264, 1920x1080), 1: audio (aac)", for use in error messages.
std::string describeTracks(const AVFormatContext& input) {
    std::string text;
    for (unsigned i = 0; i < input.nb_streams; ++i)
        text += (i ? ", " : "") + std::to_string(i) + ": " + describeTrack(*input.streams[i]);
    return text.empty() ? "none" : text;
}

// A track of 0 or more is a demand: it is used or an error is thrown, without falling back to
// another. A negative one leaves the choice to this function.
int chooseVideoTrack(const AVFormatContext& input, int track, const std::string& what) {
    const std::string tracks = " (the file's tracks: " + describeTracks(input) + ")";
    if (track >= 0) {
        if (static_cast<unsigned>(track) >= input.nb_streams)
            throw HostError(what + ": there is no track " + std::to_string(track) + tracks);
        if (!isPicture(*input.streams[track]))
            throw HostError(what + ": track " + std::to_string(track) + " is not video" + tracks);
        return track;
    }
    // The library's choice may be a cover picture, so it is checked as well; failing that, the
    // first real video track is taken.
    const int best = av_find_best_stream(const_cast<AVFormatContext*>(&input), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && isPicture(*input.streams[best])) return best;
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (isPicture(*input.streams[i])) return static_cast<int>(i);
    throw HostError(what + ": the file has no video track" + tracks);
}

}  // namespace PellixHost
