// VideoSource: frames per second decoded by 1 to 8 workers that share one decoder, that have one
// decoder each, and that share a VideoSource as it arranges its decoders; the time to open a
// long H.264 file and take its frame 5000; and the two command lines side by side on a 1080p
// H.264 file with audio, each at its default threading: `ffmpeg -i FILE -f null -` and `pellix run`
// of VideoSource(FILE) into /dev/null (video_rate/ffmpeg, video_rate/pellix; run them with
// --benchmark_enable_random_interleaving so that the two take turns on a busy machine).
// The files are made once with the ffmpeg tool under /tmp/pellix-bench-video.
#include <benchmark/benchmark.h>

#ifdef PELLIX_HAVE_FFMPEG

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/core/environment.h"
#include "host/io/video/video_source.h"
#include "processes.h"

namespace {

const std::string kDir = "/tmp/pellix-bench-video";

struct BenchFile {
    const char* name;
    const char* recipe;  // ffmpeg options between the inputs and the output name
    int frames;
    const char* audio = "";  // an input of audio after the picture's
};

const BenchFile kH264{"h264-1080p.mp4", "-c:v libx264 -preset veryfast -bf 3 -g 50", 240};
// Every picture a keyframe: the case most in favour of a decoder per worker.
const BenchFile kFfv1{"ffv1-intra-1080p.mkv", "-c:v ffv1 -level 3 -slices 4 -g 1", 120};
const BenchFile kLong{"h264-long.mp4", "-c:v libx264 -preset veryfast -bf 3 -g 250", 5200};
// As a camera or a delivery makes them: grain, preset medium, about 25 Mbit/s, with AAC audio.
const BenchFile kRate{"h264-rate-1080p.mp4",
                      "-vf noise=alls=6:allf=t -c:v libx264 -preset medium -crf 21 -c:a aac -b:a 128k", 600,
                      "-f lavfi -i sine=r=48000:d=24"};

// The file's path, made now if it is not there; "" when ffmpeg cannot make it.
std::string benchFile(const BenchFile& f) {
    const std::string path = kDir + "/" + f.name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
    ::mkdir(kDir.c_str(), 0777);
    const std::string part = kDir + "/part-" + f.name;
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 " +
                                std::string(f.audio) + " -frames:v " + std::to_string(f.frames) + " " + f.recipe + " " +
                                part + " && mv " + part + " " + path;
    return std::system(command.c_str()) == 0 ? path : "";
}

PClip open(const std::string& path, int threads, size_t cache, unsigned decoders = 0) {
    static PellixHost::Environment env;
    PellixHost::VideoSourceOptions o;
    o.threads = threads;
    o.cacheFrames = cache;
    o.maxDecoders = decoders;
    return PellixHost::openVideoSource(path, o, &env);
}

// Workers take the next frame number in turn, as the runner's pipeline hands them out; each
// asks its clip (one shared, or its own) for it.
void decodeAll(const std::vector<PClip>& clips, int workers, int frames) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&, w] {
            PellixHost::Environment env;
            const PClip& clip = clips[clips.size() == 1 ? 0 : static_cast<size_t>(w)];
            for (int n = next++; n < frames; n = next++) benchmark::DoNotOptimize(clip->GetFrame(n, &env));
        });
    for (std::thread& t : pool) t.join();
}

// How the workers get their frames.
enum class Arrangement {
    OneDecoder,   // one clip, one decoder with the library's threads, behind a lock
    PerWorker,    // a clip each, with a single-threaded decoder each
    VideoSource,  // one clip as VideoSource makes it: one decoder, or more for keyframes alone
};

void video_decode(benchmark::State& state, const BenchFile* file, Arrangement arrangement) {
    const std::string path = benchFile(*file);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    const size_t cache = static_cast<size_t>(2 * workers + 2);  // as the runner sizes it
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PClip> clips;
        if (arrangement == Arrangement::PerWorker)
            for (int i = 0; i < workers; ++i) clips.push_back(open(path, 1, cache));
        else
            clips.push_back(open(path, 0, cache, arrangement == Arrangement::OneDecoder ? 1 : 0));
        state.ResumeTiming();
        decodeAll(clips, workers, file->frames);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(file->frames) * state.iterations(), benchmark::Counter::kIsRate);
}

// One decoder with 1 to 16 threads, four workers.
void decoderThreads(benchmark::State& state) {
    const std::string path = benchFile(kH264);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<PClip> clips{open(path, static_cast<int>(state.range(0)), 10)};
        state.ResumeTiming();
        decodeAll(clips, 4, kH264.frames);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(kH264.frames) * state.iterations(), benchmark::Counter::kIsRate);
}

void snapshot(benchmark::State& state) {
    const std::string path = benchFile(kLong);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    PellixHost::Environment env;
    for (auto _ : state) benchmark::DoNotOptimize(open(path, 0, 4)->GetFrame(5000, &env));
}

// A command line over the file, once per iteration; frames per second of the file.
void commandRate(benchmark::State& state, bool pellix) {
    const std::string path = benchFile(kRate);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    const std::vector<std::string> command =
        pellix ? std::vector<std::string>{PELLIX_RUNNER_PATH, "run", "--plugin", PELLIX_MODULE_PATH, "--quiet",
                                          "--no-audio", "-e", "VideoSource(\"" + path + "\")", "-o", "/dev/null"}
               : std::vector<std::string>{"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"};
    for (auto _ : state)
        if (!PellixBench::runProgram(command)) {
            state.SkipWithError("the command failed");
            return;
        }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(kRate.frames) * state.iterations(), benchmark::Counter::kIsRate);
}

void openOnly(benchmark::State& state) {
    const std::string path = benchFile(kLong);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(open(path, 0, 4));
}

const bool kRegistered = [] {
    struct Variant {
        const char* name;
        const BenchFile* file;
        Arrangement arrangement;
    };
    static const Variant variants[] = {
        {"video_decode/h264_one_decoder", &kH264, Arrangement::OneDecoder},
        {"video_decode/h264_decoder_per_worker", &kH264, Arrangement::PerWorker},
        {"video_decode/h264_videosource", &kH264, Arrangement::VideoSource},
        {"video_decode/ffv1_intra_one_decoder", &kFfv1, Arrangement::OneDecoder},
        {"video_decode/ffv1_intra_decoder_per_worker", &kFfv1, Arrangement::PerWorker},
        {"video_decode/ffv1_intra_videosource", &kFfv1, Arrangement::VideoSource},
    };
    for (const Variant& v : variants)
        benchmark::RegisterBenchmark(v.name, &video_decode, v.file, v.arrangement)
            ->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
    return true;
}();

BENCHMARK(decoderThreads)->Name("video_decoder_threads/h264")->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(snapshot)->Name("video_snapshot/frame_5000")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openOnly)->Name("video_open/5200_frames")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commandRate, ffmpeg, false)->Name("video_rate/ffmpeg")->UseRealTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(commandRate, pellix, true)->Name("video_rate/pellix")->UseRealTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

#endif
