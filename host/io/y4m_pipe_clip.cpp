/*
 * Serves a read-once YUV4MPEG2 stream as a clip whose frames are asked for by number. The
 * constructor reads the stream header; GetFrame goes through ensure, which reads on with readFrame
 * until the wanted frame has arrived, and then takes it from a sliding window of held frames.
 * setLowWater moves the lower edge of that window and dropOld removes what falls behind it. The
 * header's other tags and the frames' parameters go to a StreamMetadata object registered with the
 * VideoInfo, where a writer can look them up.
 */
#include "host/io/y4m_pipe_clip.h"

#include <unistd.h>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/io/buffered_reader.h"
#include "host/core/environment.h"
#include "host/core/frame.h"
#include "host/core/host_error.h"
#include "host/io/plane_pieces.h"
#include "host/core/stream_metadata.h"
#include "host/core/video_summary.h"
#include "host/io/y4m_format.h"

namespace PellixHost {

namespace {

// Held frames are numbered base_ to base_ + frames_.size() - 1. readLock_ lets one thread at a
// time read the input; bufferLock_ guards the window, ended_ and failure_. Where both are needed,
// readLock_ comes first. bufferLock_ must not be held when readFrame is called: readFrame locks it
// itself, and std::mutex is not recursive.
class Y4MPipeClip : public Y4MStreamClip {
public:
    Y4MPipeClip(int fd, bool ownsFd, const std::string& what) : fd_(fd), ownsFd_(ownsFd), what_(what), in_(fd) {
        std::string line;
        const int state = in_.readLine(kMaxHeaderLine, line);
        if (state == 0 && line.empty()) throw HostError(what_ + ": the input is empty");
        // The first bytes are judged before the missing newline, so that input of another kind is
        // named as such even when it has no newline.
        if (line.compare(0, 9, "YUV4MPEG2") != 0)
            throw HostError(what_ + ": not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2 \")");
        if (state <= 0) throw HostError(what_ + ": the stream header does not end (no newline)");
        std::vector<std::string> otherTags;
        ColourTags colour;
        vi_ = parseY4MHeader(line, what_, &otherTags, &colour);
        metadata_ = std::make_shared<StreamMetadata>(std::move(otherTags), colour);
        vi_.hostMetadata = registerStreamMetadata(metadata_);
        // The header carries no frame count, so the clip reports kStreamLength, even after the end
        // has been found; ended_ holds the real count.
        vi_.numFrames = kStreamLength;
        frameBytes_ = y4mFrameBytes(vi_);
    }
    ~Y4MPipeClip() override {
        if (ownsFd_) ::close(fd_);
    }

    // The frames are shared and read-only: whoever writes gets a copy (MakeWritable).
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        if (n < 0) n = 0;
        if (!ensure(n, env)) {
            // Past the end: the last frame, as for any clip.
            std::lock_guard<std::mutex> guard(bufferLock_);
            // ensure returns false only once ended_ is set. After 10 frames, a request for frame
            // 50 becomes frame 9, which dropOld has kept as the newest.
            n = ended_ - 1;
            if (n < 0) throw HostError(what_ + ": the stream has no frames");
        }
        std::lock_guard<std::mutex> guard(bufferLock_);
        // ensure compares n with the upper edge only, so a dropped frame gets this far: with base_
        // at 30, frame 12 passes ensure and is refused here.
        if (n < base_)
            throw HostError(what_ + ": frame " + std::to_string(n) +
                            " is no longer held: a stream is read once, and the script reaches further back than " +
                            std::to_string(history_) + " frames");
        return frames_[static_cast<size_t>(n - base_)];
    }

    void setLowWater(int n, int history) override {
        std::lock_guard<std::mutex> guard(bufferLock_);
        lowWater_ = n;
        history_ = history;
        dropOld();
    }

    int framesRead() override {
        std::lock_guard<std::mutex> guard(bufferLock_);
        // Dropped frames count too: base_ 30 with 5 frames held makes 35.
        return base_ + static_cast<int>(frames_.size());
    }

    size_t frameBytes() const override { return frameBytes_; }

    std::string endMessage(int n) override {
        const int frames = framesRead();
        if (frames == 0) return what_ + ": the stream has no frames";
        return "--start " + std::to_string(n) + " is past the last frame of the stream (" + std::to_string(frames - 1) + ")";
    }

    bool GetParity(int) override { return vi_.fieldOrder == FieldOrder::TopFirst; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

    // Reads every frame up to n in order, since the stream cannot skip; false when it ends first.
    // True means that frame n has been read, not that it is still held.
    bool ensure(int n, IScriptEnvironment* env) override {
        {
            std::lock_guard<std::mutex> guard(bufferLock_);
            if (n < base_ + static_cast<int>(frames_.size())) return true;
        }
        // One reader at a time; the others keep taking frames that are already held.
        std::lock_guard<std::mutex> reading(readLock_);
        while (true) {
            int next;
            {
                std::lock_guard<std::mutex> guard(bufferLock_);
                next = base_ + static_cast<int>(frames_.size());
                // Asked again under readLock_: the thread that held it before may have read frame
                // n in the meantime.
                if (n < next) return true;
                if (ended_ >= 0) return false;
                // A failed read can leave the input in the middle of a frame, so reading is not
                // resumed: later requests for unread frames get the same message, while those
                // already read still pass the check at the top.
                if (!failure_.empty()) throw HostError(failure_);
            }
            PVideoFrame frame;
            try {
                frame = readFrame(next, env);
            } catch (const HostError& e) {
                std::lock_guard<std::mutex> guard(bufferLock_);
                failure_ = e.what();
                throw;
            }
            std::lock_guard<std::mutex> guard(bufferLock_);
            if (!frame) {
                ended_ = next;
                return false;
            }
            frames_.push_back(std::move(frame));
            dropOld();
        }
    }

private:
    // Keeps the newest frame unless another is coming, so that a request past the end has its
    // answer.
    void dropOld(bool anotherComing = false) {
        // Needs bufferLock_. With lowWater_ 100 and history_ 20, frames below 80 go. base_ rises
        // with each frame removed, so the others keep their numbers.
        while (frames_.size() > (anotherComing ? 0u : 1u) && base_ < lowWater_ - history_) {
            frames_.pop_front();
            ++base_;
        }
        metadata_->forgetBefore(base_);
    }

    // Frame n, read straight into its planes; null at a clean end of the stream.
    PVideoFrame readFrame(int n, IScriptEnvironment* env) {
        std::string line;
        const int state = in_.readLine(kMaxFrameHeader, line);
        // Looked at before the line's state, so that a failed read is not taken for the clean end
        // of the stream.
        if (!in_.error().empty()) throw HostError(what_ + ": cannot read: " + in_.error());
        if (state == 0 && line.empty()) return PVideoFrame();
        // The 6 bytes are the shortest frame header, "FRAME" and its newline: an input that ends
        // after "FRA" has given 3 of frameBytes_ + 6.
        if (state == 0) throw HostError(truncatedMessage(what_, n, line.size(), frameBytes_ + 6));
        if (state < 0)
            throw HostError(what_ + ": frame " + std::to_string(n) + " has a FRAME header longer than " +
                            std::to_string(kMaxFrameHeader) + " bytes");
        std::string parameters = checkFrameHeader(line, what_, n);
        // No memory for a frame until its first bytes are there; and the planes' memory is taken
        // up only as bytes arrive into it.
        if (!in_.waitForData()) {
            if (!in_.error().empty()) throw HostError(what_ + ": cannot read: " + in_.error());
            throw HostError(truncatedMessage(what_, n, 0, frameBytes_));
        }
        // A frame no one needs any more goes before the next takes its memory: a huge frame is
        // then held once, not twice.
        {
            std::lock_guard<std::mutex> guard(bufferLock_);
            // The window may become empty only here, where data of the next frame is known to be
            // waiting. At a clean end this is not reached, so the newest frame stays for requests
            // past it.
            dropOld(true);
        }
        PVideoFrame frame = newFrameToFill(env, vi_);
        std::vector<iovec> pieces;
        appendWritablePlanePieces(vi_, *frame, pieces);
        size_t got = 0;
        for (const iovec& piece : pieces) {
            const size_t r = in_.read(static_cast<uint8_t*>(piece.iov_base), piece.iov_len);
            got += r;
            if (r < piece.iov_len) break;
        }
        if (!in_.error().empty()) throw HostError(what_ + ": cannot read: " + in_.error());
        if (got < frameBytes_) throw HostError(truncatedMessage(what_, n, got, frameBytes_));
        // Stored once the picture is complete and before ensure adds the frame to the window, so
        // the parameters are in place when the frame can first be handed out.
        metadata_->setFrameParameters(n, std::move(parameters));
        if (auto* hf = dynamic_cast<HostFrame*>(frame.get())) hf->setWritable(false);
        return frame;
    }

    int fd_;
    bool ownsFd_;
    std::string what_;
    VideoInfo vi_;
    size_t frameBytes_ = 0;
    std::shared_ptr<StreamMetadata> metadata_;
    BufferedReader in_;
    std::mutex readLock_;
    std::mutex bufferLock_;
    std::deque<PVideoFrame> frames_;
    int base_ = 0;        // number of the first held frame
    int lowWater_ = 0;
    int history_ = kHistory;
    int ended_ = -1;      // the frame count, once the stream has ended
    std::string failure_;
};

}  // namespace

Y4MStreamClip* makeY4MPipeClip(int fd, bool ownsFd, const std::string& what) {
    return new Y4MPipeClip(fd, ownsFd, what);
}

}  // namespace PellixHost
