#include "host/frame_memo.h"

#include <mutex>

namespace PellixHost {

namespace {

class FrameMemo : public IClip {
public:
    explicit FrameMemo(const PClip& child) : child_(child) {}

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const Entry& e : entries_)
                if (e.frame && e.n == n) return e.frame;
        }
        PVideoFrame frame = child_->GetFrame(n, env);
        std::lock_guard<std::mutex> guard(lock_);
        // Two entries: a temporal filter asks for frame n and then n - 1, and the other reader
        // of this clip still wants frame n afterwards.
        entries_[next_] = Entry{n, frame};
        next_ ^= 1;
        return frame;
    }
    bool GetParity(int n) override { return child_->GetParity(n); }
    void GetAudio(void* buffer, int64_t start, int64_t count, IScriptEnvironment* env) override {
        child_->GetAudio(buffer, start, count, env);
    }
    void SetCacheHints(int hints, int range) override { child_->SetCacheHints(hints, range); }
    const VideoInfo& GetVideoInfo() override { return child_->GetVideoInfo(); }

private:
    struct Entry {
        int n = 0;
        PVideoFrame frame;
    };
    PClip child_;
    std::mutex lock_;
    Entry entries_[2];
    int next_ = 0;
};

}  // namespace

PClip makeFrameMemo(const PClip& child) { return PClip(new FrameMemo(child)); }

}  // namespace PellixHost
