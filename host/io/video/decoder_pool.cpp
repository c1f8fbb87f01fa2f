/*
 * Lends each decoder to one caller at a time, with a single lock that is released while a decoder
 * is used or made. A caller that finds none waits and, once woken, asks done() and searches again,
 * since another may have taken what came free. busy_ runs parallel to decoders_, and waiters_
 * points at objects on the waiting callers' stacks.
 */
#include "host/io/video/decoder_pool.h"

#include <algorithm>

namespace PellixHost {

DecoderPool::DecoderPool(Decoding first, std::function<Decoding()> more, size_t limit)
    : more_(std::move(more)), limit_(limit < 1 ? 1 : limit) {
    decoders_.push_back(std::make_unique<Decoding>(std::move(first)));
    busy_.push_back(false);
}

void DecoderPool::announce(int n) {
    // Under the lock, so that a caller between its look at `done` and its wait cannot miss the news.
    std::lock_guard<std::mutex> guard(lock_);
    for (Waiter* w : waiters_)
        if (w->n == n) w->wake.notify_one();
}

void DecoderPool::wakeAll() {
    for (Waiter* w : waiters_) w->wake.notify_one();
}

void DecoderPool::use(int n, const std::function<void(Decoding&)>& use, const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(lock_);
    size_t chosen = 0;
    for (;;) {
        // Called with the lock held, so `done` must not call into the pool.
        if (done()) return;
        // The size stands for "none" in both variables. The search stops at the first free decoder
        // that reaches n and remembers the first other free one.
        chosen = decoders_.size();
        size_t idle = decoders_.size();
        for (size_t i = 0; i < decoders_.size() && chosen == decoders_.size(); ++i) {
            if (busy_[i]) continue;
            if (decoders_[i]->decoder->reaches(n)) chosen = i;
            else if (idle == decoders_.size()) idle = i;
        }
        if (chosen == decoders_.size()) chosen = idle;
        if (chosen < decoders_.size()) break;
        // Decoders being made count too: with a limit of 4, three made and one in the making, a
        // further caller waits.
        if (decoders_.size() + making_ < limit_) {
            // Opening a file takes a while: the others go on meanwhile.
            ++making_;
            guard.unlock();
            std::unique_ptr<Decoding> made;
            try {
                made = std::make_unique<Decoding>(more_());
            } catch (...) {
                guard.lock();
                --making_;
                limit_ = decoders_.size();  // it will not work the next time either
                wakeAll();
                throw;
            }
            guard.lock();
            --making_;
            decoders_.push_back(std::move(made));
            busy_.push_back(false);
            // Taken after the lock is back, as other callers may have added theirs meanwhile.
            chosen = decoders_.size() - 1;
            break;
        }
        Waiter me{n, {}};
        waiters_.push_back(&me);
        me.wake.wait(guard);
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &me));
    }
    busy_[chosen] = true;
    // Refers to the object behind the pointer, which stays put when decoders_ grows.
    Decoding& decoding = *decoders_[chosen];
    guard.unlock();
    try {
        use(decoding);
    } catch (...) {
        guard.lock();
        busy_[chosen] = false;
        wakeAll();
        throw;
    }
    guard.lock();
    busy_[chosen] = false;
    wakeAll();
}

}  // namespace PellixHost
