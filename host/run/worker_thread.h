// Threads that make frames. Frame production recurses once per filter of a chain, so these
// threads get a stack sized for the longest chain a script may build, not the system default.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace PellixHost {

// The stack every frame-making thread gets: enough for a chain of the most calls a script may
// make (the sanitizer build's frames are several times larger, and so is its stack).
size_t frameThreadStackBytes();

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    // Joins a thread that is still running.
    ~WorkerThread();

    // Starts `body` on a new thread with `stackBytes` of stack. Throws HostError naming `what`
    // and the reason when the system refuses the thread (too many threads, not enough memory).
    void start(std::function<void()> body, size_t stackBytes, const std::string& what);
    void join();
    bool running() const { return started_; }

private:
    struct State;
    State* state_ = nullptr;
    bool started_ = false;
};

// Runs `body` on a thread of frameThreadStackBytes() and waits for it; what it throws is thrown
// here. Throws HostError when the thread cannot start.
void runWithFrameStack(const std::function<void()>& body);

}  // namespace PellixHost
