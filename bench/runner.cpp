// `pellix run` on a 1920x1080 TestClip pipeline, with 1, 2, 4 and 8 workers: frames per second
// of the whole runner (rendering the source, the filters, writing YUV4MPEG2 to /dev/null). And
// chains of px_motion of growing length over a small clip: the time of a run grows with the
// chain's length (each clip keeps the frames its readers ask for again), not with two to its power.
#include <benchmark/benchmark.h>

#include <string>

#include "processes.h"

namespace {

// Long enough that start-up and the first touch of the frames' memory are a small part.
constexpr int kFrames = 300;

const char* const kSourceOnly = "TestClip(width=1920, height=1080, length=300)";

// Edges with hysteresis, grown twice, motion, and a lookup table applied through the masks: the
// families of the demo at full HD. px_inflate stays out, so that the figures compare with those
// taken before it had vector forms.
const char* const kPipeline =
    "src = TestClip(width=1920, height=1080, length=300)\n"
    "edges = px_hysteresis(src.px_edge(thY1=40, thY2=40), src.px_edge(thY1=8, thY2=8))\n"
    "halo = edges.px_expand().px_expand(mode=\"both\")\n"
    "moving = src.px_motion()\n"
    "bright = src.px_lut(expr=px_polish(\"255*(x/255)^0.5\"))\n"
    "px_merge(bright, px_merge(src, moving, halo), halo)\n";

bool runOnce(const std::string& script, int threads) {
    return PellixBench::runProgram({PELLIX_RUNNER_PATH, "run", "--plugin", PELLIX_MODULE_PATH, "-e", script, "-o",
                                    "/dev/null", "--quiet", "--threads", std::to_string(threads)});
}

void runner(benchmark::State& state, const char* script) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state)
        if (!runOnce(script, threads)) {
            state.SkipWithError("pellix run failed (are all the filters of the pipeline in the module?)");
            break;
        }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void runnerChain(benchmark::State& state) {
    std::string script = "TestClip(width=64, height=48, length=10)\n";
    for (int64_t i = 0; i < state.range(0); ++i) script += "px_motion()\n";
    for (auto _ : state)
        if (!runOnce(script, 1)) {
            state.SkipWithError("pellix run failed");
            break;
        }
    state.counters["filters"] = static_cast<double>(state.range(0));
}

BENCHMARK(runnerChain)->Name("runner_chain/motion")->ArgName("length")->Arg(1)->Arg(10)->Arg(100)->Arg(1000)
    ->Arg(9999)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runner, source_only, kSourceOnly)
    ->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runner, pipeline, kPipeline)
    ->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
