/*
 * Reads 8-bit 4:2:0 YUV4MPEG2 into clips and writes frames back in the same format. openY4M looks
 * at the kind of input: a regular file becomes a clip that records where its frames lie and then
 * reads them in any order, while other inputs become a clip that reads forward only and holds a
 * window of recent frames. Both parse the same header line and unpack the same tightly packed
 * picture data. With a pipe, the caller moves the low-water mark forward to let old frames go. The
 * writer sends the stream header on construction, ahead of its frames.
 */
#include "host/y4m.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/frame.h"
#include "host/frame_cache.h"
#include "host/host_error.h"
#include "host/sources.h"
#include "host/video_summary.h"

namespace PellixHost {

namespace {

// The two limits stop input without newlines from being gathered into memory as one endless line.
constexpr size_t kMaxHeaderLine = 65536;   // a stream header with its optional X tags
constexpr size_t kMaxFrameHeader = 4096;   // "FRAME" and its optional tags

struct ChromaTag {
    const char* tag;
    ChromaSiting siting;
};
// Used in both directions: parsing compares the whole value, so "420" does not match "420jpeg" and
// the order of the rows does not matter; writing looks the tag up by siting.
const ChromaTag kChromaTags[] = {
    {"420jpeg", ChromaSiting::C420jpeg},
    {"420paldv", ChromaSiting::C420paldv},
    {"420mpeg2", ChromaSiting::C420mpeg2},
    {"420", ChromaSiting::C420},
};
// Shown when a C tag is refused; it has to be kept in step with kChromaTags by hand.
constexpr const char* kSupportedColour = "C420jpeg, C420paldv, C420mpeg2, C420 or no C tag (8-bit 4:2:0)";

// A whole decimal number, nothing else; -1 when malformed or absurdly large.
long parseCount(const std::string& s) {
    // Nine digits reach at most 999999999, which fits a 32-bit long and int, so the sum below
    // cannot overflow. A longer string is refused even if it is only padded with zeros.
    if (s.empty() || s.size() > 9) return -1;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "30000:1001" gives 30000 and 1001. A second colon lands in the right-hand part and fails there
// as a non-digit. Zeros pass, so callers that cannot take them must check; on false, num and den
// are left as they were.
bool parseRatio(const std::string& s, unsigned& num, unsigned& den) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    const long n = parseCount(s.substr(0, colon)), d = parseCount(s.substr(colon + 1));
    if (n < 0 || d < 0) return false;
    num = static_cast<unsigned>(n);
    den = static_cast<unsigned>(d);
    return true;
}

// A piece of untrusted text shown in a message.
std::string quoted(const std::string& s) {
    std::string out;
    // Bytes outside printable ASCII become '?', so control characters from the input do not reach
    // the terminal, and 24 characters keep the message short.
    for (char c : s.substr(0, 24)) out += (c >= 32 && c < 127) ? c : '?';
    if (s.size() > 24) out += "...";
    return "'" + out + "'";
}

// Returns null for a siting without a row in the table; formatY4MHeader then writes no C tag.
const char* sitingTag(ChromaSiting siting) {
    for (const ChromaTag& t : kChromaTags)
        if (t.siting == siting) return t.tag;
    return nullptr;
}

// Checks a frame header line; throws naming the frame.
void checkFrameHeader(const std::string& line, const std::string& what, int n) {
    // A line shorter than five characters also compares unequal, so an empty line is refused.
    // "FRAME" and "FRAME Ip" pass, "FRAMES" does not; tags after the space are ignored.
    if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' '))
        throw HostError(what + ": frame " + std::to_string(n) + " does not start with a FRAME header (found " +
                        quoted(line) + ")");
}

// Copies one frame's packed picture data into the planes of a new frame.
PVideoFrame unpackFrame(const VideoInfo& vi, const uint8_t* data, IScriptEnvironment* env) {
    PVideoFrame frame = env->NewVideoFrame(vi, 16);
    // The source rows follow each other without padding, while the rows of the frame lie GetPitch
    // apart, so each row is copied by itself. data must hold y4mFrameBytes(vi) bytes, the planes
    // in order 0, 1, 2.
    for (int p = 0; p < 3; ++p) {
        const int w = vi.planeWidth(p), h = vi.planeHeight(p);
        uint8_t* dst = frame->GetWritePtr(p);
        for (int y = 0; y < h; ++y) std::memcpy(dst + static_cast<ptrdiff_t>(y) * frame->GetPitch(p), data + static_cast<size_t>(y) * w, w);
        data += static_cast<size_t>(w) * h;
    }
    return frame;
}

std::string truncatedMessage(const std::string& what, int n, size_t got, size_t want) {
    return what + ": frame " + std::to_string(n) + " is truncated: the input ends after " + std::to_string(got) +
           " of its " + std::to_string(want) + " bytes";
}

// ---------------------------------------------------------------------------------------------
// A regular file: indexed once, then read with pread from any thread.

class Y4MFileClip : public IClip {
public:
    // Takes over fd only if it completes: when a constructor throws, the destructor does not run,
    // so openY4M closes the descriptor in that case.
    Y4MFileClip(int fd, const std::string& what, size_t cacheFrames) : fd_(fd), what_(what), cacheFrames_(cacheFrames) {
        // Standard input may have been partly consumed before it was handed over, so the stream
        // begins at the current position rather than at 0.
        const off_t base = ::lseek(fd_, 0, SEEK_CUR);
        uint64_t offset = base < 0 ? 0 : static_cast<uint64_t>(base);
        struct stat st {};
        ::fstat(fd_, &st);
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        std::string line;
        const int headerState = readLine(offset, kMaxHeaderLine, line);
        if (headerState == 0 && offset >= size) throw HostError(what_ + ": the file is empty");
        if (line.compare(0, 9, "YUV4MPEG2") != 0)
            throw HostError(what_ + ": not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2 \")");
        // Covers both a file that ends inside the header (0) and a header over the limit (-1). The
        // signature was checked first, so a file of another format is reported as such.
        if (headerState <= 0) throw HostError(what_ + ": the stream header does not end (no newline)");
        vi_ = parseY4MHeader(line, what_);
        offset += line.size() + 1;
        frameBytes_ = y4mFrameBytes(vi_);
        cache_ = std::make_unique<FrameCache>(cacheFrames_, frameBytes_);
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
                // The 6 is the length of "FRAME\n", the shortest header, since here the input
                // ended before the header did.
                badFrame_ = truncatedMessage(what_, n, size - offset, frameBytes_ + 6);
                break;
            }
            try {
                checkFrameHeader(line, what_, n);
            } catch (const HostError& e) {
                badFrame_ = e.what();
                break;
            }
            // Steps over the header and its newline, so that the offset stored below is that of
            // the picture data itself.
            offset += line.size() + 1;
            if (size - offset < frameBytes_) {
                badFrame_ = truncatedMessage(what_, n, size - offset, frameBytes_);
                break;
            }
            offsets_.push_back(offset);
            offset += frameBytes_;
            if (offsets_.size() >= static_cast<size_t>(kStreamLength))
                throw HostError(what_ + ": more frames than this host can count");
        }
        // A bad frame counts as one more frame, so that asking for it raises the error. With 10
        // good frames and a truncated one after them the length is 11, and GetFrame(10) throws
        // badFrame_.
        vi_.numFrames = static_cast<int>(offsets_.size()) + (badFrame_.empty() ? 0 : 1);
        if (vi_.numFrames == 0) throw HostError(what_ + ": the stream has no frames");
    }
    ~Y4MFileClip() override { ::close(fd_); }

    // Takes no lock of its own: the offsets do not change after construction, and pread uses an
    // explicit position instead of the descriptor's shared one. Two threads that both miss the
    // cache on the same frame each read it.
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        if (n < 0) n = 0;
        if (n >= vi_.numFrames) n = vi_.numFrames - 1;
        if (static_cast<size_t>(n) >= offsets_.size()) throw HostError(badFrame_);
        if (PVideoFrame f = cache_->find(n)) return f;
        std::vector<uint8_t> data(frameBytes_);
        size_t got = 0;
        // pread may return less than was asked for, so it is repeated from where it stopped until
        // the frame is complete.
        while (got < frameBytes_) {
            const ssize_t r = ::pread(fd_, data.data() + got, frameBytes_ - got, static_cast<off_t>(offsets_[n] + got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw HostError(what_ + ": cannot read frame " + std::to_string(n) + ": " + std::strerror(errno));
            // The index found this frame complete, so an end here means that the file was
            // shortened since.
            if (r == 0) throw HostError(truncatedMessage(what_, n, got, frameBytes_));
            got += static_cast<size_t>(r);
        }
        PVideoFrame frame = unpackFrame(vi_, data.data(), env);
        cache_->insert(n, frame);
        return frame;
    }
    // Mixed, unknown and progressive material all report false here.
    bool GetParity(int) override { return vi_.fieldOrder == FieldOrder::TopFirst; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    // Reads a line at offset into `line` (without the newline): 1 when a newline ended it,
    // 0 at the end of the file, -1 when it is longer than `limit`.
    int readLine(uint64_t offset, size_t limit, std::string& line) {
        // Works on its own copy of the offset, so the caller has to advance by line.size() + 1
        // after a 1. On 0 the line holds whatever came before the end, which tells an empty file
        // from one that stops in mid-line.
        line.clear();
        char buffer[4096];
        // A line of exactly `limit` characters is still whole when its newline ends the next chunk.
        while (line.size() <= limit) {
            const ssize_t r = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(offset + line.size()));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw HostError(what_ + ": cannot read: " + std::strerror(errno));
            if (r == 0) return 0;
            const char* nl = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<size_t>(r)));
            if (nl) {
                line.append(buffer, static_cast<size_t>(nl - buffer));
                return line.size() <= limit ? 1 : -1;
            }
            line.append(buffer, static_cast<size_t>(r));
        }
        return -1;
    }

    // Owned by the clip and closed in its destructor.
    int fd_;
    std::string what_;
    VideoInfo vi_;
    size_t frameBytes_ = 0;
    // Where the picture data of each good frame begins, indexed by frame number.
    std::vector<uint64_t> offsets_;
    // Why indexing stopped early; empty when it reached the end of the file without trouble.
    std::string badFrame_;
    size_t cacheFrames_;
    std::unique_ptr<FrameCache> cache_;
};

// ---------------------------------------------------------------------------------------------
// A pipe: read once, front to back, buffered between the oldest frame still needed and the
// newest one asked for.

class BufferedReader {
public:
    // Unread bytes are those from pos_ up to end_. Since fill overwrites the buffer from its
    // start, it may be called only when the two are equal.
    explicit BufferedReader(int fd) : fd_(fd), buffer_(1 << 16) {}

    // Up to `limit` bytes of a line into `line`: 1 with its newline found, 0 at the end of the
    // input, -1 when too long.
    int readLine(size_t limit, std::string& line) {
        line.clear();
        while (true) {
            // 0 is returned for a read error as well as for the end of the input; the caller tells
            // them apart with error().
            if (pos_ == end_ && !fill()) return 0;
            const char* start = reinterpret_cast<const char*>(buffer_.data()) + pos_;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
            const size_t take = nl ? static_cast<size_t>(nl - start) : end_ - pos_;
            line.append(start, take);
            pos_ += take + (nl ? 1 : 0);
            // Tested after the append, so line can grow past the limit by up to one buffer before
            // it is refused.
            if (line.size() > limit) return -1;
            if (nl) return 1;
        }
    }
    // Reads up to size bytes; returns how many arrived before the end of the input.
    size_t read(uint8_t* dst, size_t size) {
        // A frame usually spans many buffers, so this alternates between copying what is left and
        // refilling. A short count means the end of the input or an error, which error()
        // distinguishes.
        size_t got = 0;
        while (got < size) {
            if (pos_ == end_ && !fill()) break;
            const size_t take = std::min(size - got, end_ - pos_);
            std::memcpy(dst + got, buffer_.data() + pos_, take);
            pos_ += take;
            got += take;
        }
        return got;
    }
    const std::string& error() const { return error_; }

private:
    // Blocks until some bytes arrive. Only a real failure sets error_; an interrupted call is
    // simply repeated.
    bool fill() {
        while (true) {
            const ssize_t r = ::read(fd_, buffer_.data(), buffer_.size());
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) error_ = std::strerror(errno);
            if (r <= 0) return false;
            pos_ = 0;
            end_ = static_cast<size_t>(r);
            return true;
        }
    }
    int fd_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0, end_ = 0;
    std::string error_;
};

// Two locks share the work. readLock_ lets one worker at a time read the input, and bufferLock_
// guards the held frames, base_, lowWater_, ended_ and failure_. Where both are needed, readLock_
// is taken first; bufferLock_ is not held while the input is read, so a slow pipe does not stall
// workers whose frames are already here.
class Y4MPipeClip : public Y4MStreamClip {
public:
    Y4MPipeClip(int fd, bool ownsFd, const std::string& what) : fd_(fd), ownsFd_(ownsFd), what_(what), in_(fd) {
        std::string line;
        const int state = in_.readLine(kMaxHeaderLine, line);
        if (state == 0 && line.empty()) throw HostError(what_ + ": the input is empty");
        if (line.compare(0, 9, "YUV4MPEG2") != 0)
            throw HostError(what_ + ": not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2 \")");
        if (state <= 0) throw HostError(what_ + ": the stream header does not end (no newline)");
        vi_ = parseY4MHeader(line, what_);
        vi_.numFrames = kStreamLength;
        frameBytes_ = y4mFrameBytes(vi_);
    }
    ~Y4MPipeClip() override {
        if (ownsFd_) ::close(fd_);
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        if (n < 0) n = 0;
        // After false, ended_ is set and holds the frame count. If the stream ended after 100
        // frames, a request for 150 becomes 99, which dropOld has kept. The inner guard must be
        // released before the same mutex is locked again below.
        if (!ensure(n)) {
            // Past the end: the last frame, as for any clip.
            std::lock_guard<std::mutex> guard(bufferLock_);
            n = ended_ - 1;
            if (n < 0) throw HostError(what_ + ": the stream has no frames");
        }
        std::lock_guard<std::mutex> guard(bufferLock_);
        // Frames are dropped from the front, so a number below base_ was read and let go, and a
        // pipe cannot be rewound to fetch it.
        if (n < base_)
            throw HostError(what_ + ": frame " + std::to_string(n) +
                            " is no longer held: a stream is read once, and the script reaches further back than " +
                            std::to_string(kHistory) + " frames");
        return unpackFrame(vi_, frames_[static_cast<size_t>(n - base_)].data(), env);
    }

    bool ensure(int n) override {
        {
            std::lock_guard<std::mutex> guard(bufferLock_);
            if (n < base_ + static_cast<int>(frames_.size())) return true;
        }
        // One reader at a time; the others keep taking frames that are already held.
        std::lock_guard<std::mutex> reading(readLock_);
        // The state is looked at afresh in each round, because another worker may have read this
        // frame while this one waited for readLock_.
        while (true) {
            int next;
            {
                std::lock_guard<std::mutex> guard(bufferLock_);
                next = base_ + static_cast<int>(frames_.size());
                // The order of the tests matters: a frame still held is served even after the
                // stream has ended or failed.
                if (n < next) return true;
                if (ended_ >= 0) return false;
                // After a failure the position in the stream cannot be relied on, so nothing more
                // is read and later requests get the same message.
                if (!failure_.empty()) throw HostError(failure_);
            }
            std::vector<uint8_t> data;
            bool more = false;
            try {
                more = readFrame(next, data);
            } catch (const HostError& e) {
                std::lock_guard<std::mutex> guard(bufferLock_);
                failure_ = e.what();
                throw;
            }
            std::lock_guard<std::mutex> guard(bufferLock_);
            if (!more) {
                // Frames count from 0, so the number of the frame that did not come is also the
                // number of frames that did.
                ended_ = next;
                return false;
            }
            frames_.push_back(std::move(data));
            // Trims here too, since the low-water mark may have moved past these frames before
            // they were read.
            dropOld();
        }
    }

    void setLowWater(int n) override {
        std::lock_guard<std::mutex> guard(bufferLock_);
        lowWater_ = n;
        dropOld();
    }

    int framesRead() override {
        std::lock_guard<std::mutex> guard(bufferLock_);
        // Dropped frames are included, as base_ counts them.
        return base_ + static_cast<int>(frames_.size());
    }

    bool GetParity(int) override { return vi_.fieldOrder == FieldOrder::TopFirst; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    // Keeps the newest frame whatever happens, so that a request past the end has its answer.
    void dropOld() {
        // With lowWater_ at 10 and kHistory at 4, frames 0 to 5 go and base_ becomes 6. Popping a
        // frame and raising base_ belong together, because GetFrame finds frame n at index n -
        // base_. The caller must hold bufferLock_.
        while (frames_.size() > 1 && base_ < lowWater_ - kHistory) {
            frames_.pop_front();
            ++base_;
        }
    }

    // Frame n's data, or false at a clean end of the stream.
    bool readFrame(int n, std::vector<uint8_t>& data) {
        std::string line;
        const int state = in_.readLine(kMaxFrameHeader, line);
        // Tested before the state: a failed read also gives 0 with an empty line and would
        // otherwise pass for a clean end of the stream.
        if (!in_.error().empty()) throw HostError(what_ + ": cannot read: " + in_.error());
        // Only an end exactly between two frames is clean; once a single byte of a header has
        // come, the frame is reported as truncated.
        if (state == 0 && line.empty()) return false;
        if (state == 0) throw HostError(truncatedMessage(what_, n, line.size(), frameBytes_ + 6));
        if (state < 0)
            throw HostError(what_ + ": frame " + std::to_string(n) + " has a FRAME header longer than " +
                            std::to_string(kMaxFrameHeader) + " bytes");
        checkFrameHeader(line, what_, n);
        data.resize(frameBytes_);
        const size_t got = in_.read(data.data(), frameBytes_);
        if (!in_.error().empty()) throw HostError(what_ + ": cannot read: " + in_.error());
        if (got < frameBytes_) throw HostError(truncatedMessage(what_, n, got, frameBytes_));
        return true;
    }

    int fd_;
    // False for standard input, which stays open when the clip goes.
    bool ownsFd_;
    std::string what_;
    VideoInfo vi_;
    size_t frameBytes_ = 0;
    BufferedReader in_;
    std::mutex readLock_;
    std::mutex bufferLock_;
    std::deque<std::vector<uint8_t>> frames_;
    int base_ = 0;        // number of the first held frame
    int lowWater_ = 0;
    int ended_ = -1;      // the frame count, once the stream has ended
    std::string failure_;
};

}  // namespace

VideoInfo parseY4MHeader(const std::string& line, const std::string& what) {
    // The signature must be the whole first word, so "YUV4MPEG2X" is refused, while the bare word
    // gets through to fail later for want of a width.
    if (line.compare(0, 9, "YUV4MPEG2") != 0 || (line.size() > 9 && line[9] != ' '))
        throw HostError(what + ": not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2 \")");
    VideoInfo vi;
    long width = -1, height = -1;
    size_t i = 9;
    // Splits at spaces, and a run of spaces counts as one. Tags may come in any order, and a
    // repeated tag overrides the earlier one.
    while (i < line.size()) {
        if (line[i] == ' ') { ++i; continue; }
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        const std::string field = line.substr(i, j - i);
        // The field has at least one character, since line[i] is not a space, so substr(1) is
        // valid. A lone "W" gives an empty value, which parseCount refuses.
        const std::string value = field.substr(1);
        i = j;
        switch (field[0]) {
            case 'W':
                width = parseCount(value);
                if (width < 0) throw HostError(what + ": malformed width " + quoted(field) + " in the stream header");
                break;
            case 'H':
                height = parseCount(value);
                if (height < 0) throw HostError(what + ": malformed height " + quoted(field) + " in the stream header");
                break;
            case 'F':
                // A rate with a zero on either side is refused, unlike the pixel aspect below,
                // where "A0:0" is accepted.
                if (!parseRatio(value, vi.fpsNumerator, vi.fpsDenominator) || vi.fpsNumerator == 0 ||
                    vi.fpsDenominator == 0)
                    throw HostError(what + ": malformed frame rate " + quoted(field) + " (expected F<num>:<den>)");
                break;
            case 'A':
                if (!parseRatio(value, vi.aspectNumerator, vi.aspectDenominator))
                    throw HostError(what + ": malformed pixel aspect " + quoted(field) + " (expected A<num>:<den>)");
                break;
            case 'I': {
                static const std::pair<const char*, FieldOrder> kOrders[] = {
                    {"p", FieldOrder::Progressive}, {"t", FieldOrder::TopFirst}, {"b", FieldOrder::BottomFirst},
                    {"m", FieldOrder::Mixed}, {"?", FieldOrder::Unknown}};
                bool known = false;
                for (const auto& [tag, order] : kOrders)
                    if (value == tag) { vi.fieldOrder = order; known = true; }
                if (!known)
                    throw HostError(what + ": malformed interlacing " + quoted(field) + " (expected Ip, It, Ib, Im or I?)");
                break;
            }
            case 'C': {
                bool known = false;
                for (const ChromaTag& t : kChromaTags)
                    if (value == t.tag) { vi.siting = t.siting; known = true; }
                if (!known)
                    throw HostError(what + ": unsupported colour space " + quoted(field) + "; supported: " +
                                    kSupportedColour);
                break;
            }
            default:
                break;  // X tags and tags of later versions carry nothing we need
        }
    }
    if (width < 0) throw HostError(what + ": the stream header gives no width (W)");
    if (height < 0) throw HostError(what + ": the stream header gives no height (H)");
    // Checked while still long and before the narrowing casts; -1 has already been sorted out as a
    // missing tag.
    checkFrameSize(what.c_str(), width, height);
    vi.width = static_cast<int>(width);
    vi.height = static_cast<int>(height);
    return vi;
}

std::string formatY4MHeader(const VideoInfo& vi) {
    // Indexed by the numeric value of FieldOrder, so the letters must follow the order of the
    // enumerators. A value outside 0 to 4 is written as '?'.
    static const char kOrderTags[] = {'p', 't', 'b', 'm', '?'};
    const int order = static_cast<int>(vi.fieldOrder);
    std::string h = "YUV4MPEG2 W" + std::to_string(vi.width) + " H" + std::to_string(vi.height) + " F" +
                    std::to_string(vi.fpsNumerator) + ":" + std::to_string(vi.fpsDenominator) + " I" +
                    kOrderTags[order >= 0 && order < 5 ? order : 4] + " A" + std::to_string(vi.aspectNumerator) + ":" +
                    std::to_string(vi.aspectDenominator);
    if (const char* tag = sitingTag(vi.siting)) h += std::string(" C") + tag;
    return h + "\n";
}

size_t y4mFrameBytes(const VideoInfo& vi) {
    // One byte per sample: 720x576 gives 414720 for luma and 2 * 360 * 288 = 207360 for chroma,
    // 622080 in all. The casts make the products size_t instead of int.
    return static_cast<size_t>(vi.width) * vi.height + 2 * static_cast<size_t>(vi.planeWidth(1)) * vi.planeHeight(1);
}

Y4MOpenResult openY4M(const std::string& path, size_t cacheFrames) {
    const bool isStdin = path == "-";
    const std::string what = "Y4MSource: " + (isStdin ? std::string("standard input") : "'" + path + "'");
    // Without this test the program would sit waiting for someone to type a stream.
    if (isStdin && ::isatty(STDIN_FILENO))
        throw HostError(what + ": is a terminal; pipe a YUV4MPEG2 stream into pellix, or name a file");
    const int fd = isStdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw HostError(what + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the cause is saved first.
        const int err = errno;
        if (!isStdin) ::close(fd);
        throw HostError(what + ": cannot open: " + std::strerror(err));
    }
    if (S_ISDIR(st.st_mode)) {
        if (!isStdin) ::close(fd);
        throw HostError(what + ": is a directory");
    }
    Y4MOpenResult result;
    // The type of the input decides, not its name: standard input redirected from a file can be
    // read at any position and gets the indexed clip. The duplicate shares the file position of
    // the original, which the constructor of the clip reads.
    if (S_ISREG(st.st_mode)) {
        // The file clip closes its descriptor; standard input gets a duplicate of its own.
        const int own = isStdin ? ::dup(fd) : fd;
        if (own < 0) throw HostError(what + ": cannot open: " + std::strerror(errno));
        try {
            result.clip = PClip(new Y4MFileClip(own, what, cacheFrames));
        } catch (...) {
            ::close(own);
            throw;
        }
    } else {
        try {
            auto* stream = new Y4MPipeClip(fd, !isStdin, what);
            result.clip = PClip(stream);
            // A plain pointer to the object that clip holds; it does not keep the stream alive by
            // itself.
            result.stream = stream;
        } catch (...) {
            if (!isStdin) ::close(fd);
            throw;
        }
    }
    return result;
}

// Keeps a reference to out, which must outlive the writer, and its own copy of the clip's
// properties.
Y4MWriter::Y4MWriter(OutputFile& out, const VideoInfo& vi) : out_(out), vi_(vi) {
    const std::string header = formatY4MHeader(vi_);
    out_.write(header.data(), header.size());
}

void Y4MWriter::writeFrame(const VideoFrame& frame) {
    // The header and the picture are gathered into one buffer and passed on in a single write; the
    // string is kept between calls so its memory can be used again.
    buffer_.assign("FRAME\n");
    // Only the w visible bytes of a row are appended, which leaves out the padding up to the
    // pitch. Sizes come from vi_, so the frame must have the dimensions announced in the header.
    for (int p = 0; p < 3; ++p) {
        const int w = vi_.planeWidth(p), h = vi_.planeHeight(p);
        const uint8_t* src = frame.GetReadPtr(p);
        for (int y = 0; y < h; ++y)
            buffer_.append(reinterpret_cast<const char*>(src + static_cast<ptrdiff_t>(y) * frame.GetPitch(p)), w);
    }
    out_.write(buffer_.data(), buffer_.size());
}

}  // namespace PellixHost
