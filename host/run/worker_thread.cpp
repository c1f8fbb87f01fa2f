#include "host/run/worker_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "host/core/host_error.h"
#include "host/script/script_eval.h"

#if defined(__SANITIZE_ADDRESS__)
#define PELLIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLIX_ASAN 1
#endif
#endif

namespace PellixHost {

namespace {

// Measured per level of a chain of 10,000 px_motion calls (the host's frame store and the
// module's frame production together): about 650 bytes in the optimised build, about 2.4 KB
// with the sanitizers' red zones. Three times that, for the longest chain a script may make.
#if defined(PELLIX_ASAN)
constexpr size_t kBytesPerLevel = 8 * 1024;
#else
constexpr size_t kBytesPerLevel = 2 * 1024;
#endif
// Every call may be a filter of one chain; the evaluator and the pipeline sit above it.
constexpr size_t kLevels = kMaxScriptCalls + 100;

void* threadMain(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return nullptr;
}

}  // namespace

size_t frameThreadStackBytes() { return kBytesPerLevel * kLevels + (size_t(1) << 20); }

struct WorkerThread::State {
    pthread_t thread{};
};

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)), started_(std::exchange(other.started_, false)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        join();
        delete state_;
        state_ = std::exchange(other.state_, nullptr);
        started_ = std::exchange(other.started_, false);
    }
    return *this;
}

WorkerThread::~WorkerThread() {
    join();
    delete state_;
}

void WorkerThread::start(std::function<void()> body, size_t stackBytes, const std::string& what) {
    if (!state_) state_ = new State;
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) rc = pthread_attr_setstacksize(&attr, stackBytes);
    auto* arg = new std::function<void()>(std::move(body));
    if (rc == 0) rc = pthread_create(&state_->thread, &attr, &threadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        throw HostError("cannot start " + what + ": " + std::strerror(rc));
    }
    started_ = true;
}

void WorkerThread::join() {
    if (!started_) return;
    pthread_join(state_->thread, nullptr);
    started_ = false;
}

void runWithFrameStack(const std::function<void()>& body) {
    std::exception_ptr failure;
    WorkerThread thread;
    thread.start(
        [&] {
            try {
                body();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        frameThreadStackBytes(), "a thread to run on");
    thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace PellixHost
