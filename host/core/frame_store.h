// The frames of a clip kept for the readers that will ask for them again, one store per clip of
// the script and shared by the graphs of every worker, so that a frame of any clip is made once
// however many filters, workers or temporal looks-back read it.
//
// What a store keeps comes from its readers: each consumer announces, when it is created, every
// read it makes per frame of its own (IClip::SetCacheHints with CACHE_READ and how far back the
// read reaches). A clip read once per frame at the same number is passed through, so that an
// in-place filter can take over the frame; otherwise a frame stays until it has been read as
// often as announced (the last reader may take it over too), or until the store is over its size.
// A clip no reader announced itself to keeps its most recent frames.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "interface/plugin_interface.h"

namespace PellixHost {

// What the frames kept or read ahead for one clip may take at most (a store's frames, a stream's
// frames read ahead of the output), beyond the few it must hold whatever their size.
inline constexpr size_t kFrameBudgetBytes = size_t(512) << 20;

class FrameStore {
public:
    // `spareFrames` beyond the readers' reach may be held at once (frames in flight on other
    // workers), but never much more than a fixed budget of memory.
    explicit FrameStore(size_t spareFrames) : spareFrames_(spareFrames) {}

    // Frame n of `producer` (whose length is `length`): held, being made by another worker
    // (waited for), or made now.
    PVideoFrame get(int n, int length, IClip& producer, IScriptEnvironment* env);

    // What one graph's readers announced: reads of every frame, reaching `reach` frames back
    // (1: the same frame). Every graph announces the same; the largest counts.
    void noteDemand(int reads, int reach);
    // The farthest reach announced; 0 while no reader has announced itself.
    int reach();

private:
    struct Entry {
        PVideoFrame frame;  // empty while it is being made
        int served = 0;
    };
    void trim();

    const size_t spareFrames_;
    std::mutex lock_;
    std::condition_variable made_;  // a frame being made is done (or failed)
    std::map<int, Entry> entries_;
    int reads_ = 0, reach_ = 0;
    size_t frameBytes_ = 0;
};

// One graph's view of a store: the clip its readers hold. It clamps frame numbers to the clip,
// records its readers' hints into the store, and otherwise forwards to the clip it wraps.
class CachedClip : public IClip {
public:
    CachedClip(const PClip& producer, std::shared_ptr<FrameStore> store);

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;
    bool GetParity(int n) override { return producer_->GetParity(n); }
    void GetAudio(void* buffer, int64_t start, int64_t count, IScriptEnvironment* env) override {
        producer_->GetAudio(buffer, start, count, env);
    }
    void SetCacheHints(int hints, int frameRange) override;
    const VideoInfo& GetVideoInfo() override { return producer_->GetVideoInfo(); }

private:
    PClip producer_;
    std::shared_ptr<FrameStore> store_;
    int reads_ = 0, reach_ = 0;
};

}  // namespace PellixHost
