#include "host/run/interrupt.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <string>

namespace PellixHost {

namespace {

volatile std::sig_atomic_t caught = 0;

void record(int signal) { caught = signal; }

struct sigaction previous[2];
bool installed[2] = {false, false};
constexpr int kSignals[2] = {SIGINT, SIGTERM};

}  // namespace

InterruptGuard::InterruptGuard() {
    caught = 0;
    struct sigaction action {};
    action.sa_handler = &record;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls carry on (a frame is written whole); the handler goes back to
    // the default after one signal, so that a second one stops a run that hangs on a stalled pipe.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 2; ++i) {
        // A signal we were started with ignored (a background job's SIGINT) stays ignored.
        installed[i] = sigaction(kSignals[i], nullptr, &previous[i]) == 0 && previous[i].sa_handler != SIG_IGN &&
                       sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

InterruptGuard::~InterruptGuard() {
    for (int i = 0; i < 2; ++i)
        if (installed[i]) sigaction(kSignals[i], &previous[i], nullptr);
}

int pendingInterrupt() { return caught; }

int awaitInterrupt(int milliseconds) {
    for (int waited = 0; !caught && waited < milliseconds; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return caught;
}

Interrupted::Interrupted(int signal, int framesWritten)
    : HostError(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal") +
                " after " + std::to_string(framesWritten) + (framesWritten == 1 ? " whole frame" : " whole frames")),
      signal_(signal) {}

}  // namespace PellixHost
