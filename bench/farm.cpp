// pellix-farm with a cluster of 1, 2 and 4 worker processes on this machine (--local N) against
// one pellix run of the same job: a 1280x720 FFV1 file of 600 frames through edges, motion and a
// merge, written as FFV1. The farm gives each segment's run the machine's processors divided by
// the workers; its time includes starting the cluster, every segment's start-up (the module, the
// script, indexing the source) and the join. The source is made once under /tmp/pellix-bench-farm.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>

#include "processes.h"

namespace {

const std::string kDir = "/tmp/pellix-bench-farm";
constexpr int kFrames = 600;

const char* const kJob =
    "src = VideoSource(\"" "/tmp/pellix-bench-farm/source.mkv" "\")\n"
    "edges = src.px_edge(mode=\"sobel\", thY1=10, thY2=40).px_expand().px_inflate()\n"
    "moving = src.px_motion(thY1=3, thY2=30).px_expand()\n"
    "px_merge(src, src.px_invert(), px_logic(edges, moving, mode=\"or\"))\n";

// The reason the job cannot run here, or "".
std::string prepare() {
    static const std::string why = [] {
        const std::string source = kDir + "/source.mkv";
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0) {
            ::mkdir(kDir.c_str(), 0777);
            const std::string part = kDir + "/part.mkv";
            if (!PellixBench::runProgram({PELLIX_RUNNER_PATH, "run", "--plugin", PELLIX_MODULE_PATH, "-e",
                                          "TestClip(width=1280, height=720, length=" + std::to_string(kFrames) + ")",
                                          "-o", part, "--quiet"}) ||
                ::rename(part.c_str(), source.c_str()) != 0)
                return std::string("cannot make the source (a runner without FFmpeg's libraries?)");
        }
        if (!PellixBench::runProgram({"/usr/bin/python3", "-c", "import distributed"}))
            return std::string("the farm needs Dask's distributed for /usr/bin/python3 (python3-distributed)");
        return std::string();
    }();
    return why;
}

void measure(benchmark::State& state, const std::vector<std::string>& command) {
    const std::string why = prepare();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
        if (!PellixBench::runProgram(command, kDir + "/errors.txt")) {
            state.SkipWithError(("the job failed; see " + kDir + "/errors.txt").c_str());
            break;
        }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void oneRun(benchmark::State& state) {
    measure(state, {PELLIX_RUNNER_PATH, "run", "--plugin", PELLIX_MODULE_PATH, "-e", kJob, "-o", kDir + "/run.mkv",
                    "--quiet"});
}

void localFarm(benchmark::State& state) {
    measure(state, {PELLIX_FARM_PATH, "--local", std::to_string(state.range(0)), "--pellix", PELLIX_RUNNER_PATH,
                    "--plugin", PELLIX_MODULE_PATH, "-e", kJob, "-o", kDir + "/farm.mkv", "--quiet"});
}

BENCHMARK(oneRun)->Name("farm/one_run")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(localFarm)->Name("farm/local")->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
