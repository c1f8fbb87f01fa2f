#include "host/core/frame_store.h"

#include <algorithm>

#include "host/core/frame.h"

namespace PellixHost {

namespace {

size_t frameBytesOf(const VideoInfo& vi) {
    size_t bytes = 0;
    for (int p = 0; p < vi.planeCount(); ++p)
        bytes += static_cast<size_t>(vi.rowSize(p)) * static_cast<size_t>(vi.planeHeight(p));
    return std::max<size_t>(bytes, 1);
}

}  // namespace

void FrameStore::noteDemand(int reads, int reach) {
    std::lock_guard<std::mutex> guard(lock_);
    reads_ = std::max(reads_, reads);
    reach_ = std::max(reach_, reach);
}

int FrameStore::reach() {
    std::lock_guard<std::mutex> guard(lock_);
    return reach_;
}

PVideoFrame FrameStore::get(int n, int length, IClip& producer, IScriptEnvironment* env) {
    std::unique_lock<std::mutex> lock(lock_);
    if (reads_ == 1) {
        // One read of every frame: nothing to keep, and the reader may write into the frame.
        lock.unlock();
        return producer.GetFrame(n, env);
    }
    // The last frame stands in for the numbers beyond the clip's end (a longer clip beside it),
    // and with readers that look back, the first for those before its start: such frames are
    // read more often than announced, so they stay until the store is full.
    const bool counted = reads_ > 0 && n != length - 1 && (n != 0 || reach_ <= 1);
    for (auto it = entries_.find(n); it != entries_.end(); it = entries_.find(n)) {
        Entry& e = it->second;
        if (!e.frame) {
            made_.wait(lock);  // another worker is making it
            continue;
        }
        ++e.served;
        if (counted && e.served >= reads_) {
            // The last announced read: it takes the frame, and may write into it if no one else
            // holds it any more.
            PVideoFrame frame = std::move(e.frame);
            entries_.erase(it);
            return frame;
        }
        return e.frame;
    }

    entries_[n];  // being made: other workers wait for it rather than make it again
    lock.unlock();
    PVideoFrame frame;
    try {
        frame = producer.GetFrame(n, env);
    } catch (...) {
        lock.lock();
        entries_.erase(n);
        made_.notify_all();
        throw;
    }
    lock.lock();
    if (!frame) {
        entries_.erase(n);
    } else {
        // Shared from now on: a reader that wants to write gets a copy through MakeWritable.
        if (auto* hf = dynamic_cast<HostFrame*>(frame.get())) hf->setWritable(false);
        Entry& e = entries_[n];
        e.frame = frame;
        e.served = 1;
        if (!frameBytes_) frameBytes_ = frameBytesOf(producer.GetVideoInfo());
        trim();
    }
    made_.notify_all();
    return frame;
}

// Drops the lowest-numbered frames beyond the store's size: the output moves forward, so they
// are the least likely to be read again.
void FrameStore::trim() {
    const size_t reach = static_cast<size_t>(std::max(reach_, 1));
    const size_t byBudget = std::max(reach + 1, kFrameBudgetBytes / frameBytes_);
    const size_t capacity = std::min(reach + spareFrames_, byBudget);
    size_t held = 0;
    for (const auto& entry : entries_)
        if (entry.second.frame) ++held;
    for (auto it = entries_.begin(); held > capacity && it != entries_.end();) {
        if (it->second.frame) {
            it = entries_.erase(it);
            --held;
        } else {
            ++it;
        }
    }
}

CachedClip::CachedClip(const PClip& producer, std::shared_ptr<FrameStore> store)
    : producer_(producer), store_(std::move(store)) {}

PVideoFrame CachedClip::GetFrame(int n, IScriptEnvironment* env) {
    const int length = producer_->GetVideoInfo().numFrames;
    // Numbers beyond the clip's ends are its first and last frames, so that they share one entry.
    if (length > 0) n = std::clamp(n, 0, length - 1);
    return store_->get(n, length, *producer_, env);
}

void CachedClip::SetCacheHints(int hints, int frameRange) {
    if (hints != CACHE_READ) return;
    ++reads_;
    reach_ = std::max(reach_, frameRange);
    store_->noteDemand(reads_, reach_);
}

}  // namespace PellixHost
