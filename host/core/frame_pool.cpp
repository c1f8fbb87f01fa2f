#include "host/core/frame_pool.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace PellixHost {

namespace {
// Idle buffers beyond this are freed: in a steady run frames are taken and given back at the
// same rate, so few are idle at once; this covers the swings of a many-worker 4K run.
constexpr size_t kIdleBudgetBytes = size_t(256) << 20;
}  // namespace

struct FramePool::State {
    std::mutex lock;
    std::map<size_t, std::vector<std::unique_ptr<uint8_t[]>>> idle;
    size_t idleBytes = 0;
    size_t liveBytes = 0;
    size_t peakBytes = 0;
};

FramePool& FramePool::shared() {
    // Never destroyed: frames held by static objects may be released after every destructor of
    // this file has run.
    static FramePool* pool = new FramePool;
    return *pool;
}

FramePool::FramePool() : state_(new State) {}
FramePool::~FramePool() { delete state_; }

std::unique_ptr<uint8_t[]> FramePool::take(size_t size) {
    State* s = state_;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        s->liveBytes += size;
        s->peakBytes = std::max(s->peakBytes, s->liveBytes);
        auto it = s->idle.find(size);
        if (it != s->idle.end() && !it->second.empty()) {
            std::unique_ptr<uint8_t[]> buffer = std::move(it->second.back());
            it->second.pop_back();
            s->idleBytes -= size;
            return buffer;
        }
    }
    return std::unique_ptr<uint8_t[]>(new uint8_t[size]);
}

void FramePool::give(size_t size, std::unique_ptr<uint8_t[]> buffer) {
    if (!buffer) return;
    State* s = state_;
    std::lock_guard<std::mutex> guard(s->lock);
    s->liveBytes -= std::min(s->liveBytes, size);
    if (s->idleBytes + size > kIdleBudgetBytes) return;  // freed as `buffer` goes
    s->idle[size].push_back(std::move(buffer));
    s->idleBytes += size;
}

size_t FramePool::liveBytes() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->liveBytes;
}

size_t FramePool::peakBytes() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->peakBytes;
}

void FramePool::resetPeak() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->peakBytes = state_->liveBytes;
}

}  // namespace PellixHost
