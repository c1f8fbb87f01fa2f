// The frames a video source's decoders made last: the one asked for, those decoded on the way to
// it, and those made for other workers. Workers ask a little out of order, and a decoder hands
// out pictures in runs, so these few save a seek back.
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "host/core/frame.h"
#include "host/core/frame_store.h"
#include "interface/plugin_interface.h"

namespace PellixHost {

class DecodedFrames {
public:
    // Holds up to `capacity` frames of `frameBytes` each, within the host's frame budget, and
    // never fewer than two.
    DecodedFrames(size_t capacity, size_t frameBytes)
        : capacity_(std::max<size_t>(2, std::min(capacity, kFrameBudgetBytes / std::max<size_t>(frameBytes, 1)))) {}

    PVideoFrame find(int n) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& [k, f] : frames_)
            if (k == n) return f;
        return PVideoFrame();
    }

    // The frame becomes read-only: a filter that would change it gets a copy through MakeWritable.
    void insert(int n, PVideoFrame frame) {
        if (auto* hf = dynamic_cast<HostFrame*>(frame.get())) hf->setWritable(false);
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& entry : frames_)
            if (entry.first == n) return;
        frames_.emplace_back(n, std::move(frame));
        while (frames_.size() > capacity_) frames_.pop_front();
    }

private:
    std::mutex lock_;
    size_t capacity_;
    std::deque<std::pair<int, PVideoFrame>> frames_;
};

}  // namespace PellixHost
