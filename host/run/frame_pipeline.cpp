/*
 * Workers claim frame numbers from a shared counter, make each frame on a graph of their own and
 * park the outcome in a map, from which the calling thread takes the outcomes in frame order for
 * the sink. One mutex guards the counters, the end, the stop flag and the map while workers run;
 * one condition variable wakes workers when the window moves, the other wakes the writer when an
 * outcome arrives. A frame's error travels as text and is thrown only at that frame's turn. A
 * trial frame may first lower the number of workers, before any thread starts.
 */
#include "host/run/frame_pipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "host/core/frame_pool.h"
#include "host/core/frame_store.h"
#include "host/run/memory_budget.h"
#include "host/core/notices.h"
#include "host/core/host_error.h"
#include "host/run/interrupt.h"
#include "host/core/video_summary.h"
#include "host/run/worker_thread.h"

namespace PellixHost {

namespace {

using Clock = std::chrono::steady_clock;

class ProgressLine {
public:
    ProgressLine(bool enabled, int total) : enabled_(enabled), total_(total), started_(Clock::now()) {}

    // Redraws at most every 200 ms unless `final`. With 50 of 200 frames done after 5 seconds, the
    // rate is 10.0 fps and the line ends in "0:15 left".
    void update(int done, bool final = false) {
        if (!enabled_) return;
        const auto now = Clock::now();
        if (!final && now - lastShown_ < std::chrono::milliseconds(200)) return;
        lastShown_ = now;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        const double fps = seconds > 0 ? done / seconds : 0.0;
        char line[160];
        if (total_ > 0) {
            // A rate of zero gives zero seconds left instead of a division by zero; adding 0.5
            // rounds to the nearest second.
            const int left = fps > 0 ? static_cast<int>((total_ - done) / fps + 0.5) : 0;
            std::snprintf(line, sizeof line, "%d/%d frames  %.1f fps  %d:%02d left", done, total_, fps, left / 60,
                          left % 60);
        } else {
            std::snprintf(line, sizeof line, "%d frames  %.1f fps", done, fps);
        }
        // Padded so that a shorter line covers a longer one before it.
        std::fprintf(stderr, "\r%-48s", line);
        if (final) std::fputs("\n", stderr);
        std::fflush(stderr);
    }

private:
    bool enabled_;
    int total_;
    Clock::time_point started_;
    Clock::time_point lastShown_{};
};

// Filled by make() in one of three ways: a frame, an error text, or pastEnd.
struct Outcome {
    PVideoFrame frame;
    std::string error;
    bool pastEnd = false;  // a stream ended before the frame
};

class Pipeline {
public:
    Pipeline(const PClip& first, const GraphFactory& makeGraph, SourceRegistry& registry, IScriptEnvironment& env,
             const PipelineSettings& s)
        : first_(first), makeGraph_(makeGraph), registry_(registry), env_(env), settings_(s) {
        const int length = first->GetVideoInfo().numFrames;
        nextDispatch_ = nextWrite_ = s.start;
        // The sum is taken in long long because start + count may not fit an int. Start 100 and
        // count 50 on a clip of 120 frames end at 120, so 20 frames are made.
        end_ = s.count < 0 ? length : std::min<long long>(length, static_cast<long long>(s.start) + s.count);
        streaming_ = registry.hasStreams();
        threads_ = std::max(1, s.threads);
        // Allows each worker one frame in the making and one waiting. If a stream frame takes a
        // quarter of the frame budget, 4 threads get a window of 4 below instead of 8.
        window_ = 2 * threads_;
        // Every frame in flight has its stream frame read ahead: they stay within the budget.
        if (const size_t bytes = registry.streamFrameBytes())
            window_ = static_cast<int>(std::clamp<size_t>(kFrameBudgetBytes / bytes, 1, static_cast<size_t>(window_)));
    }

    PipelineResult run(const FrameSink& sink) {
        const auto started = Clock::now();
        const bool knownLength = first_->GetVideoInfo().numFrames < kStreamLength || settings_.count >= 0;
        // A total of 0 tells the progress line that the length is unknown, so it shows neither a
        // total nor the time left.
        ProgressLine progress(settings_.progress, knownLength && !streaming_ ? end_ - settings_.start : 0);
        registry_.setLowWater(settings_.start);
        // Has to come before the workers start: it changes the counters, results_ and threads_
        // without the lock. A single worker cannot be reduced, so it skips the trial.
        if (threads_ > 1 && settings_.memoryBudget > 0) fitWorkersInBudget();
        std::vector<WorkerThread> workers(static_cast<size_t>(threads_));
        std::exception_ptr failure;
        try {
            for (int i = 0; i < threads_; ++i)
                workers[static_cast<size_t>(i)].start([this, i] { work(i); }, frameThreadStackBytes(),
                                                      "worker " + std::to_string(i + 1) + " of " +
                                                          std::to_string(threads_));
            writeInOrder(sink, progress);
        } catch (...) {
            // Held until the workers are joined. Unwinding from here would run ~WorkerThread,
            // which joins, while workers asleep on work_ had not been told to stop.
            failure = std::current_exception();
        }
        // Whatever happened, every worker that started is stopped and joined before we go on.
        stopAll();
        // Joining a worker that never started returns at once, so a failure halfway through
        // starting them needs no special case.
        for (WorkerThread& t : workers) t.join();
        progress.update(nextWrite_ - settings_.start, true);
        if (failure) std::rethrow_exception(failure);
        PipelineResult result;
        result.frames = nextWrite_ - settings_.start;
        result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (streaming_ && result.frames == 0) throw HostError(registry_.describeStreamEnd(settings_.start));
        return result;
    }

private:
    // Hands the frames to the sink in order until the end, the first error or a signal.
    void writeInOrder(const FrameSink& sink, ProgressLine& progress) {
        while (true) {
            Outcome outcome;
            {
                std::unique_lock<std::mutex> lock(lock_);
                // Woken by the workers; the short timeout notices a signal.
                while (!results_.count(nextWrite_) && nextWrite_ < end_ && fatal_.empty() && !pendingInterrupt())
                    done_.wait_for(lock, std::chrono::milliseconds(50));
                // Tested before the results, so a signal stops the run even when the next frame is
                // ready.
                if (const int signal = pendingInterrupt()) throw Interrupted(signal, nextWrite_ - settings_.start);
                // Tested before the end and fatal_, so finished frames that follow on from the
                // last one written still reach the sink after a worker has failed.
                if (results_.count(nextWrite_)) {
                    outcome = std::move(results_[nextWrite_]);
                    results_.erase(nextWrite_);
                } else if (nextWrite_ >= end_) {
                    return;
                } else {
                    throw HostError(fatal_);
                }
            }
            if (!outcome.error.empty()) throw HostError(outcome.error);
            // The lock is not held here, so workers go on making frames while a slow output
            // blocks.
            sink(nextWrite_, *outcome.frame);
            outcome.frame = PVideoFrame();
            // The streams may let the frame go before a worker, woken by the count, reads the next
            // one into memory of its own.
            registry_.setLowWater(nextWrite_ + 1);
            {
                std::lock_guard<std::mutex> lock(lock_);
                // Moves the window on by one: with a window of 8, writing frame 0 lets frame 8 be
                // claimed. The lock keeps a worker from testing the old value and then sleeping
                // through the notification.
                ++nextWrite_;
            }
            work_.notify_all();
            progress.update(nextWrite_ - settings_.start);
        }
    }

    // Workers see stop_ before they claim another frame; one already making a frame finishes it
    // first.
    void stopAll() {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
        work_.notify_all();
    }

    // For errors that belong to no frame, such as a graph that cannot be built. The first message
    // is kept, and both sides are woken so that neither waits for work that will not come.
    void fail(const std::string& message) {
        std::lock_guard<std::mutex> lock(lock_);
        if (fatal_.empty()) fatal_ = message;
        stop_ = true;
        done_.notify_all();
        work_.notify_all();
    }

    // The first frame, made alone on the first graph, says what a frame in the making takes (the
    // frames of the pool alive at once, the output's included); with as many workers as fit in
    // the budget, each making one frame and another waiting to be written, the run stays within it.
    void fitWorkersInBudget() {
        if (nextDispatch_ >= end_) return;
        FramePool& pool = FramePool::shared();
        const size_t before = pool.liveBytes();
        pool.resetPeak();
        first_->SetCacheHints(CACHE_READ, 1);
        // Tells worker 0, which uses the same graph, not to give the hint again.
        firstHinted_ = true;
        // The trial frame is claimed like any other and its outcome kept, so it is not made twice;
        // an error in it surfaces when the writer gets there.
        const int n = nextDispatch_++;
        Outcome outcome = make(*first_, n);
        // With 10 MiB live before and a peak of 70 MiB, the frame took 60 MiB. The inner min keeps
        // the unsigned subtraction from wrapping, and the floor of 1 keeps perWorker from being
        // zero in the division below.
        const size_t making = std::max(pool.peakBytes() - std::min(pool.peakBytes(), before), size_t(1));
        if (outcome.pastEnd) end_ = n;
        else results_[n] = std::move(outcome);
        const VideoInfo& vi = first_->GetVideoInfo();
        size_t output = 0;
        for (int p = 0; p < vi.planeCount(); ++p)
            output += static_cast<size_t>(vi.rowSize(p)) * static_cast<size_t>(vi.planeHeight(p));
        const size_t perWorker = making + output;
        // With 60 MiB in the making, 4 MiB of output and a budget of 300 MiB, 300 / 64 gives 4
        // workers. At least one is kept even when a single frame exceeds the budget.
        const int fit = static_cast<int>(std::clamp<size_t>(settings_.memoryBudget / perWorker, 1,
                                                            static_cast<size_t>(threads_)));
        if (fit >= threads_) return;
        notice("frames of " + std::to_string(vi.width) + "x" + std::to_string(vi.height) + " take about " +
               describeBytes(making) + " each while they are made; " + std::to_string(threads_) +
               " workers would need " + describeBytes(perWorker * static_cast<size_t>(threads_)) +
               ", more than the memory budget of " + describeBytes(settings_.memoryBudget) + " (--memory): " +
               std::to_string(fit) + (fit == 1 ? " worker makes" : " workers make") + " the frames");
        threads_ = fit;
        window_ = std::min(window_, 2 * fit);
    }

    // Frame n of a graph, or what went wrong.
    Outcome make(IClip& graph, int n) {
        Outcome outcome;
        try {
            // Asked before the graph, so that the end of a stream ends the run quietly instead of
            // appearing as a filter's error.
            if (streaming_ && !registry_.streamsHave(n, &env_)) {
                outcome.pastEnd = true;
                return outcome;
            }
            outcome.frame = graph.GetFrame(n, &env_);
            // The writer dereferences the frame whenever there is no error, so an empty one has to
            // become an error here.
            if (!outcome.frame) outcome.error = "the clip gave no frame " + std::to_string(n);
        } catch (const std::bad_alloc&) {
            // Exceptions become text because one that left the thread's body would end the
            // process. This handler precedes std::exception, which bad_alloc derives from.
            outcome.error = "out of memory while making frame " + std::to_string(n);
        } catch (const std::exception& e) {
            outcome.error = e.what();
        } catch (...) {
            outcome.error = "frame " + std::to_string(n) + " failed with an unknown error";
        }
        return outcome;
    }

    void work(int index) {
        PClip graph;
        try {
            graph = index == 0 ? first_ : makeGraph_();
            // The output reads each frame once.
            if (index != 0 || !firstHinted_) graph->SetCacheHints(CACHE_READ, 1);
        } catch (const std::bad_alloc&) {
            fail("out of memory while evaluating the script");
            return;
        } catch (const std::exception& e) {
            fail(e.what());
            return;
        }
        while (true) {
            int n;
            {
                std::unique_lock<std::mutex> lock(lock_);
                // Sleeps while the window is full. A worker also wakes to leave when the run stops
                // or no frame is left to claim.
                work_.wait(lock, [&] { return stop_ || nextDispatch_ >= end_ || nextDispatch_ < nextWrite_ + window_; });
                if (stop_ || nextDispatch_ >= end_) return;
                // Claimed under the lock, so no two workers get the same number; the frame itself
                // is made without it.
                n = nextDispatch_++;
            }
            Outcome outcome = make(*graph, n);
            std::lock_guard<std::mutex> lock(lock_);
            if (outcome.pastEnd) {
                // Workers may run past a stream's end in any order, so the lowest number wins: if
                // frame 12 reports first and frame 10 later, the end settles at 10.
                if (n < end_) end_ = n;
            } else {
                results_[n] = std::move(outcome);
            }
            done_.notify_all();
        }
    }

    PClip first_;
    // This and the next two are references: the caller's objects have to outlive the pipeline,
    // which exists only during runPipeline.
    const GraphFactory& makeGraph_;
    SourceRegistry& registry_;
    IScriptEnvironment& env_;
    PipelineSettings settings_;
    bool streaming_ = false;
    int threads_ = 1;
    int window_ = 2;
    bool firstHinted_ = false;

    std::mutex lock_;
    std::condition_variable work_, done_;
    // Frames from nextWrite_ up to nextDispatch_ are claimed but not yet written.
    int nextDispatch_ = 0, nextWrite_ = 0;
    // One past the last frame; it can only shrink during a run, when a stream turns out shorter.
    int end_ = 0;
    bool stop_ = false;
    std::string fatal_;
    // Outcomes waiting for their turn, by frame number; the window bounds how many there can be.
    std::map<int, Outcome> results_;
};

}  // namespace

PipelineResult runPipeline(const PClip& first, const GraphFactory& makeGraph, SourceRegistry& registry,
                           IScriptEnvironment& env, const PipelineSettings& settings, const FrameSink& sink) {
    return Pipeline(first, makeGraph, registry, env, settings).run(sink);
}

}  // namespace PellixHost
