// Stopping a run cleanly on SIGINT or SIGTERM: the output ends after the last whole frame.
#pragma once

#include "host/core/host_error.h"

namespace PellixHost {

// While one lives, the first SIGINT or SIGTERM only records itself (a second one ends the
// process at once, as usual); outside, the signals keep their default effect, since nothing
// has been written that a sudden end could spoil.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// The signal recorded since the guard was made; 0 when none.
int pendingInterrupt();
// The same, waiting up to `milliseconds` for one: Ctrl-C reaches every process of a pipeline at
// once, and a reader that closes its end may be a little ahead of our own signal.
int awaitInterrupt(int milliseconds);

// A run stopped by a signal. The runner exits with 128 + the signal number.
class Interrupted : public HostError {
public:
    Interrupted(int signal, int framesWritten);
    int signal() const { return signal_; }

private:
    int signal_;
};

}  // namespace PellixHost
