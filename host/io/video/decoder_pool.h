// The decoders of one VideoSource, shared by the workers. Which arrangement is faster depends on
// the track: where pictures refer to others, one decoder serves everyone (a second one would
// decode the same run again), and the library's threads share its work; where every picture is
// a keyframe, each worker that finds the decoders busy gets one of its own, up to a limit, since
// those decode side by side. README's "Video files" figures show both.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/io/video/picture_format.h"
#include "host/io/video/video_decoder.h"

namespace PellixHost {

// A decoder and the converter of its pictures, used by one worker at a time.
struct Decoding {
    std::unique_ptr<VideoDecoder> decoder;
    std::unique_ptr<PictureConverter> converter;
};

class DecoderPool {
public:
    // `first` is the decoder made when the file was opened; `more` makes another; at most
    // `limit` decoders are made.
    DecoderPool(Decoding first, std::function<Decoding()> more, size_t limit);

    // Runs `use` with a decoder no one else uses meanwhile: one that reaches frame n without a
    // seek if there is one free, else any free one, else a new one, else the first to come free.
    // While it waits, `done` is asked again at announce(n): once it is true (another worker's
    // decoder made what the caller wants), it returns without a decoder.
    void use(int n, const std::function<void(Decoding&)>& use, const std::function<bool()>& done);
    // Frame n has come out: the callers waiting for it look at `done` again. Only they wake: with
    // one decoder for fifteen workers, waking every one at every frame took processors from the
    // decoder's threads.
    void announce(int n);
    // True when only one decoder is ever made.
    bool single() const { return limit_ == 1; }

private:
    // A caller waiting for frame n, or for a decoder to come free.
    struct Waiter {
        int n;
        std::condition_variable wake;
    };
    // Every waiter looks again (a decoder came free); under lock_.
    void wakeAll();

    std::mutex lock_;
    std::vector<Waiter*> waiters_;
    std::vector<std::unique_ptr<Decoding>> decoders_;  // at fixed addresses while in use
    std::vector<bool> busy_;
    std::function<Decoding()> more_;
    size_t limit_;
    size_t making_ = 0;  // decoders being made outside the lock
};

}  // namespace PellixHost
