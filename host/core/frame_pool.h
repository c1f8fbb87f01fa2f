// Plane buffers kept for reuse, by size. A run makes and drops frames of a few sizes at a high
// rate; handing each buffer back to the system and taking it again costs a page fault for every
// 4 KB of it, which at full HD was close to half of a pipeline's time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace PellixHost {

class FramePool {
public:
    // The pool every frame of the process uses. It lives as long as the process, so that a frame
    // released at any moment can still give its buffers back.
    static FramePool& shared();

    // A buffer of `size` bytes: one given back earlier (its contents are whatever they were),
    // or a new one.
    std::unique_ptr<uint8_t[]> take(size_t size);
    // Keeps the buffer for the next take() of its size, or frees it when the pool already holds
    // its budget of idle buffers.
    void give(size_t size, std::unique_ptr<uint8_t[]> buffer);

    // Bytes of the buffers taken and not given back: the frames alive now.
    size_t liveBytes() const;
    // The most that were alive at once since the last resetPeak().
    size_t peakBytes() const;
    void resetPeak();

    FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool();

private:
    struct State;
    State* state_;
};

}  // namespace PellixHost
