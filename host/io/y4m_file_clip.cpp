/*
 * Indexes a YUV4MPEG2 file in the constructor and serves its frames from that index. The
 * constructor parses the stream header, then hops from one FRAME header to the next, noting where
 * each picture starts without reading it. GetFrame looks the offset up and reads the bytes
 * straight into a new frame's planes. Damage found while indexing doesn't fail the open: its
 * message is kept and thrown when that frame is asked for.
 */
#include "host/io/y4m_file_clip.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "host/core/environment.h"
#include "host/core/host_error.h"
#include "host/io/plane_pieces.h"
#include "host/core/stream_metadata.h"
#include "host/core/video_summary.h"
#include "host/io/y4m_format.h"

namespace PellixHost {

namespace {

class Y4MFileClip : public IClip {
public:
    // When this throws, the destructor doesn't run and fd stays open, so closing it is left to the
    // caller.
    Y4MFileClip(int fd, const std::string& what) : fd_(fd), what_(what) {
        // Standard input may already stand past the start of its file, and the reads below use
        // absolute offsets, so the position is taken once here.
        const off_t base = ::lseek(fd_, 0, SEEK_CUR);
        uint64_t offset = base < 0 ? 0 : static_cast<uint64_t>(base);
        struct stat st {};
        ::fstat(fd_, &st);
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        std::string line;
        const int headerState = readLine(offset, kMaxHeaderLine, line);
        if (headerState == 0 && offset >= size) throw HostError(what_ + ": the file is empty");
        // Checked before the missing newline, so that a file of another kind is called that rather
        // than a stream with an endless header. The line holds the text read so far even when no
        // newline was found.
        if (line.compare(0, 9, "YUV4MPEG2") != 0)
            throw HostError(what_ + ": not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2 \")");
        if (headerState <= 0) throw HostError(what_ + ": the stream header does not end (no newline)");
        std::vector<std::string> otherTags;
        ColourTags colour;
        vi_ = parseY4MHeader(line, what_, &otherTags, &colour);
        metadata_ = std::make_shared<StreamMetadata>(std::move(otherTags), colour);
        vi_.hostMetadata = registerStreamMetadata(metadata_);
        // The 1 is for the newline, which readLine leaves out of the line.
        offset += line.size() + 1;
        frameBytes_ = y4mFrameBytes(vi_);
        // Index every frame; a bad or truncated frame ends the index and is reported when it is
        // read, so the frames before it still come out.
        while (offset < size) {
            const int n = static_cast<int>(offsets_.size());
            const int state = readLine(offset, kMaxFrameHeader, line);
            if (state < 0) {
                badFrame_ = what_ + ": frame " + std::to_string(n) + " has a FRAME header longer than " +
                            std::to_string(kMaxFrameHeader) + " bytes";
                break;
            }
            if (state == 0) {
                // The 6 bytes are the shortest frame header, "FRAME" and its newline, since the
                // header itself is cut off here.
                badFrame_ = truncatedMessage(what_, n, size - offset, frameBytes_ + 6);
                break;
            }
            try {
                metadata_->setFrameParameters(n, checkFrameHeader(line, what_, n));
            } catch (const HostError& e) {
                badFrame_ = e.what();
                break;
            }
            offset += line.size() + 1;
            if (size - offset < frameBytes_) {
                badFrame_ = truncatedMessage(what_, n, size - offset, frameBytes_);
                break;
            }
            // The offset of the picture data, past the FRAME header.
            offsets_.push_back(offset);
            offset += frameBytes_;
            if (offsets_.size() >= static_cast<size_t>(kStreamLength))
                throw HostError(what_ + ": more frames than this host can count");
        }
        // A bad frame counts as one more at the end, so that reaching it reports the damage. With
        // three whole frames and a cut fourth, offsets_ has 3 entries and numFrames is 4; asking
        // for frame 3 throws badFrame_.
        vi_.numFrames = static_cast<int>(offsets_.size()) + (badFrame_.empty() ? 0 : 1);
        if (vi_.numFrames == 0) throw HostError(what_ + ": the stream has no frames");
    }
    ~Y4MFileClip() override { ::close(fd_); }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        // Requests outside the clip get its first or last frame; when the last is the bad one,
        // they throw as well.
        if (n < 0) n = 0;
        if (n >= vi_.numFrames) n = vi_.numFrames - 1;
        if (static_cast<size_t>(n) >= offsets_.size()) throw HostError(badFrame_);
        PVideoFrame frame = newFrameToFill(env, vi_);
        std::vector<iovec> pieces;
        appendWritablePlanePieces(vi_, *frame, pieces);
        const ssize_t got = readPiecesAt(fd_, std::move(pieces), offsets_[n]);
        if (got < 0) throw HostError(what_ + ": cannot read frame " + std::to_string(n) + ": " + std::strerror(errno));
        // The file was shorter than when it was indexed.
        if (static_cast<size_t>(got) < frameBytes_)
            throw HostError(truncatedMessage(what_, n, static_cast<size_t>(got), frameBytes_));
        return frame;
    }
    bool GetParity(int) override { return vi_.fieldOrder == FieldOrder::TopFirst; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    // Reads a line at offset into `line` (without the newline): 1 when a newline ended it,
    // 0 at the end of the file, -1 when it is longer than `limit`.
    int readLine(uint64_t offset, size_t limit, std::string& line) {
        line.clear();
        char buffer[4096];
        // A line of exactly `limit` characters is still whole when its newline ends the next chunk.
        while (line.size() <= limit) {
            // Each read continues after the text gathered so far. Bytes read beyond the newline
            // are dropped, and the caller's next offset brings them in again.
            const ssize_t r = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(offset + line.size()));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw HostError(what_ + ": cannot read: " + std::strerror(errno));
            if (r == 0) return 0;
            const char* nl = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<size_t>(r)));
            if (nl) {
                line.append(buffer, static_cast<size_t>(nl - buffer));
                // A chunk can overshoot the limit before its newline is seen: with a limit of 10,
                // a newline after 12 characters gives -1.
                return line.size() <= limit ? 1 : -1;
            }
            line.append(buffer, static_cast<size_t>(r));
        }
        return -1;
    }

    int fd_;
    std::string what_;
    VideoInfo vi_;
    size_t frameBytes_ = 0;
    // Filled by the constructor and only read afterwards, so GetFrame needs no lock for it.
    std::vector<uint64_t> offsets_;
    // Empty when the index reached the end of the file without damage.
    std::string badFrame_;
    std::shared_ptr<StreamMetadata> metadata_;
};

}  // namespace

PClip makeY4MFileClip(int fd, const std::string& what) {
    return PClip(new Y4MFileClip(fd, what));
}

}  // namespace PellixHost
