// A small, thread-safe store of the frames a shared source made last, so that workers asking
// for the same frame (the current one, and the previous one for temporal filters) read or
// render it once.
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "host/frame.h"
#include "host/plugin_interface.h"

namespace PellixHost {

class FrameCache {
public:
    // Holds up to `capacity` frames of `frameBytes` each, but never much more than a fixed
    // budget of memory (and never fewer than two frames: the current one and the one before).
    FrameCache(size_t capacity, size_t frameBytes)
        : capacity_(std::max<size_t>(2, std::min(capacity, kBudgetBytes / std::max<size_t>(frameBytes, 1)))) {}

    PVideoFrame find(int n) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& [k, f] : frames_)
            if (k == n) return f;
        return PVideoFrame();
    }

    // The frame becomes read-only: whoever wants to change it gets a copy through MakeWritable.
    void insert(int n, PVideoFrame frame) {
        if (auto* hf = dynamic_cast<HostFrame*>(frame.get())) hf->setWritable(false);
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& entry : frames_)
            if (entry.first == n) return;
        frames_.emplace_back(n, std::move(frame));
        while (frames_.size() > capacity_) frames_.pop_front();
    }

private:
    static constexpr size_t kBudgetBytes = size_t(512) << 20;
    std::mutex lock_;
    size_t capacity_;
    std::deque<std::pair<int, PVideoFrame>> frames_;
};

}  // namespace PellixHost
