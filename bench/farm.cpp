// pellix-farm with a cluster of 1, 2 and 4 worker processes on this machine (--local N) against
// one pellix run of the same job: a 1280x720 FFV1 file of 600 frames through edges, motion and a
// merge, written as FFV1. The farm gives each segment's run the machine's processors divided by
// the workers, or two (each worker as a node of two processors, against a run of two); its time
// includes starting the cluster, every segment's start-up (the module, the
// script, indexing the source) and the join. The source is made once under /tmp/pellix-bench-farm.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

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

// User and system time of the children this process has waited for, and of theirs.
double childSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void measure(benchmark::State& state, const std::vector<std::string>& command) {
    const std::string why = prepare();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double before = childSeconds();
        if (!PellixBench::runProgram(command, kDir + "/errors.txt")) {
            state.SkipWithError(("the job failed; see " + kDir + "/errors.txt").c_str());
            break;
        }
        cpu += childSeconds() - before;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
    // The processor time of the whole tree of processes (each waits for its own), which the
    // other work on a shared machine does not change: what the farm costs beyond the run.
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// threads 0: the runner's default (every processor), or the farm's (the processors over the
// workers); 2: each run is held to two, as if every worker were a node of two processors.
std::vector<std::string> withThreads(std::vector<std::string> command, int64_t threads) {
    if (threads > 0) command.insert(command.end(), {"--threads", std::to_string(threads)});
    return command;
}

void oneRun(benchmark::State& state) {
    measure(state, withThreads({PELLIX_RUNNER_PATH, "run", "--plugin", PELLIX_MODULE_PATH, "-e", kJob, "-o",
                                kDir + "/run.mkv", "--quiet"},
                               state.range(0)));
}

void localFarm(benchmark::State& state) {
    measure(state, withThreads({PELLIX_FARM_PATH, "--local", std::to_string(state.range(0)), "--pellix",
                                PELLIX_RUNNER_PATH, "--plugin", PELLIX_MODULE_PATH, "-e", kJob, "-o",
                                kDir + "/farm.mkv", "--quiet"},
                               state.range(1)));
}

BENCHMARK(oneRun)->Name("farm/one_run")->ArgName("threads")->Arg(0)->Arg(2)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(localFarm)->Name("farm/local")->ArgNames({"workers", "threads"})->ArgsProduct({{1, 2, 4}, {0, 2}})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
