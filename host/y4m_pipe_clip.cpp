/*
 * Presents a YUV4MPEG2 stream that is read once, front to back, as a clip with numbered frames.
 * The constructor parses the stream header. After that GetFrame calls ensure, which reads frames
 * in order into a queue until the wanted one is there, and then unpacks it from the queue.
 * setLowWater lets old frames go. Two locks split the work, so a thread waiting for input does not
 * stop others from taking frames already held.
 */
#include "host/y4m_pipe_clip.h"

#include <unistd.h>

#include <deque>
#include <mutex>
#include <vector>

#include "host/buffered_reader.h"
#include "host/host_error.h"
#include "host/video_summary.h"
#include "host/y4m_format.h"

namespace PellixHost {

namespace {

class Y4MPipeClip : public Y4MStreamClip {
public:
    Y4MPipeClip(int fd, bool ownsFd, const std::string& what) : fd_(fd), ownsFd_(ownsFd), what_(what), in_(fd) {
        std::string line;
        const int state = in_.readLine(kMaxHeaderLine, line);
        if (state == 0 && line.empty()) throw HostError(what_ + ": the input is empty");
        // Tested before the missing newline, so that input of another kind is named as such even
        // when no line end turns up within the limit.
        if (line.compare(0, 9, "YUV4MPEG2") != 0)
            throw HostError(what_ + ": not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2 \")");
        if (state <= 0) throw HostError(what_ + ": the stream header does not end (no newline)");
        vi_ = parseY4MHeader(line, what_);
        // The real count is known only once ended_ is set, so vi_ carries this constant
        // throughout.
        vi_.numFrames = kStreamLength;
        frameBytes_ = y4mFrameBytes(vi_);
    }
    ~Y4MPipeClip() override {
        if (ownsFd_) ::close(fd_);
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        if (n < 0) n = 0;
        if (!ensure(n)) {
            // Past the end: the last frame, as for any clip.
            std::lock_guard<std::mutex> guard(bufferLock_);
            n = ended_ - 1;
            if (n < 0) throw HostError(what_ + ": the stream has no frames");
        }
        std::lock_guard<std::mutex> guard(bufferLock_);
        // ensure has released the lock, so setLowWater may have dropped the frame since; ensure
        // also returns true for numbers below base_.
        if (n < base_)
            throw HostError(what_ + ": frame " + std::to_string(n) +
                            " is no longer held: a stream is read once, and the script reaches further back than " +
                            std::to_string(kHistory) + " frames");
        // The lock stays held here because dropOld in another thread could free the bytes being
        // read.
        return unpackFrame(vi_, frames_[static_cast<size_t>(n - base_)].data(), env);
    }

    bool ensure(int n) override {
        {
            std::lock_guard<std::mutex> guard(bufferLock_);
            if (n < base_ + static_cast<int>(frames_.size())) return true;
        }
        // One reader at a time; the others keep taking frames that are already held.
        std::lock_guard<std::mutex> reading(readLock_);
        while (true) {
            // Worked out again under readLock_, since the thread that held it before may have read
            // frame n already.
            int next;
            {
                std::lock_guard<std::mutex> guard(bufferLock_);
                next = base_ + static_cast<int>(frames_.size());
                if (n < next) return true;
                if (ended_ >= 0) return false;
                if (!failure_.empty()) throw HostError(failure_);
            }
            std::vector<uint8_t> data;
            bool more = false;
            try {
                more = readFrame(next, data);
            } catch (const HostError& e) {
                std::lock_guard<std::mutex> guard(bufferLock_);
                // Kept so that later requests beyond the held frames fail with the same message
                // instead of reading on from an unknown place in the stream.
                failure_ = e.what();
                throw;
            }
            std::lock_guard<std::mutex> guard(bufferLock_);
            if (!more) {
                ended_ = next;
                return false;
            }
            frames_.push_back(std::move(data));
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
        return base_ + static_cast<int>(frames_.size());
    }

    std::string endMessage(int n) override {
        const int frames = framesRead();
        if (frames == 0) return what_ + ": the stream has no frames";
        return "--start " + std::to_string(n) + " is past the last frame of the stream (" + std::to_string(frames - 1) + ")";
    }

    bool GetParity(int) override { return vi_.fieldOrder == FieldOrder::TopFirst; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    // Keeps the newest frame whatever happens, so that a request past the end has its answer.
    void dropOld() {
        // With base_ 0, ten frames held and lowWater_ at kHistory + 3, frames 0 to 2 go and base_
        // becomes 3.
        while (frames_.size() > 1 && base_ < lowWater_ - kHistory) {
            frames_.pop_front();
            ++base_;
        }
    }

    // Frame n's data, or false at a clean end of the stream.
    bool readFrame(int n, std::vector<uint8_t>& data) {
        std::string line;
        const int state = in_.readLine(kMaxFrameHeader, line);
        // Checked before state, so that a failed read is not taken for a clean end.
        if (!in_.error().empty()) throw HostError(what_ + ": cannot read: " + in_.error());
        if (state == 0 && line.empty()) return false;
        // The 6 is "FRAME" and its newline: input ending after "FRA" in a stream with 622080-byte
        // frames reports 3 of 622086 bytes.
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
    bool ownsFd_;
    std::string what_;
    VideoInfo vi_;
    size_t frameBytes_ = 0;
    BufferedReader in_;
    // Taken before bufferLock_, never while holding it; covers in_ after construction.
    std::mutex readLock_;
    // Covers frames_, base_, lowWater_, ended_ and failure_.
    std::mutex bufferLock_;
    std::deque<std::vector<uint8_t>> frames_;
    int base_ = 0;        // number of the first held frame
    int lowWater_ = 0;
    int ended_ = -1;      // the frame count, once the stream has ended
    std::string failure_;
};

}  // namespace

Y4MStreamClip* makeY4MPipeClip(int fd, bool ownsFd, const std::string& what) {
    return new Y4MPipeClip(fd, ownsFd, what);
}

}  // namespace PellixHost
