// Frame production on several threads: each worker owns a graph of its own (filters keep
// per-instance state, so one instance makes one frame at a time), the sources are shared, and
// the frames come out in order, the same bytes for any number of workers.
#pragma once

#include <functional>

#include "host/io/source_registry.h"
#include "interface/plugin_interface.h"

namespace PellixHost {

struct PipelineSettings {
    int start = 0;
    int count = -1;          // -1: to the end of the clip (or of the stream)
    int threads = 1;
    bool progress = false;   // a progress line on standard error
    // What the frames in the making and waiting may take: fewer workers when they would take
    // more (said once); 0 for no limit.
    size_t memoryBudget = 0;
};

// Evaluates the script once more into a fresh graph; it serialises evaluation itself.
using GraphFactory = std::function<PClip()>;
// Receives the frames in order; throws HostError to stop (a failed write).
using FrameSink = std::function<void(int n, const VideoFrame& frame)>;

struct PipelineResult {
    int frames = 0;
    double seconds = 0.0;
};

// Makes frames start .. start+count-1 of `first`'s graph (worker 0; the others call makeGraph)
// and hands them to sink in order. At most 2 x threads frames are in flight or waiting, fewer
// when a stream's frames read ahead for them would pass the frame budget. The first error (a
// source's, a filter's, the sink's, a worker that cannot start) stops everything, and every
// worker is joined; the frames before the failing one have all reached the sink. Throws
// HostError, or Interrupted after SIGINT or SIGTERM (while an InterruptGuard lives).
PipelineResult runPipeline(const PClip& first, const GraphFactory& makeGraph, SourceRegistry& registry,
                           IScriptEnvironment& env, const PipelineSettings& settings, const FrameSink& sink);

}  // namespace PellixHost
