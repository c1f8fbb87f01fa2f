// Pellix against FFmpeg's peer filters, end to end: each side reads the same 1920x1080 YUV4MPEG2
// file, filters every frame on one thread and writes YUV4MPEG2 to /dev/null. Both processes are
// pinned to the processor the benchmark runs on, so neither gets help from a second core (the
// runner's writer, FFmpeg's own helper threads). "source_only" measures reading and writing the
// file alone, so that the filters' cost can be told from the I/O. Reported in frames per second.
//
// Benchmarks: peer_<filter>/pellix and peer_<filter>/ffmpeg. The ffmpeg side is skipped, with the
// reason, when ffmpeg is not installed. A filter's row at 10 bits is peer_<filter>_10bit, on a
// 10-bit file of the same clip (and "source_only_10bit" its I/O alone).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "processes.h"

namespace {

constexpr int kFrames = 30;

// Every plane is processed on both sides (FFmpeg's filters do all planes by default), with the
// same 3x3 neighbourhoods, tables and thresholds where the two have them.
struct Peer {
    const char* name;
    const char* pellix;  // the script's last line; `src` is the file
    const char* ffmpeg;  // a filter chain (on [0:v] when it has labels), or "" for none
    int bits = 8;        // of the file's samples (8 or 10); the name then ends in "_10bit"
};

const Peer kPeers[] = {
    {"source_only", "src", ""},
    // A row at 10 bits beside the 8-bit one where both sides take deep samples; the default
    // thresholds impose no limit on either side at any depth.
    {"source_only_10bit", "src", "", 10},
    {"inflate", "src.px_inflate(U=3, V=3)", "inflate"},
    {"inflate_10bit", "src.px_inflate(U=3, V=3)", "inflate", 10},
    {"deflate", "src.px_deflate(U=3, V=3)", "deflate"},
    {"deflate_10bit", "src.px_deflate(U=3, V=3)", "deflate", 10},
    {"convolution", "src.px_convolution(U=3, V=3)",
     "convolution=0m='1 1 1 1 1 1 1 1 1':1m='1 1 1 1 1 1 1 1 1':2m='1 1 1 1 1 1 1 1 1'"
     ":0rdiv=1/9:1rdiv=1/9:2rdiv=1/9"},
    {"convolution_10bit", "src.px_convolution(U=3, V=3)",
     "convolution=0m='1 1 1 1 1 1 1 1 1':1m='1 1 1 1 1 1 1 1 1':2m='1 1 1 1 1 1 1 1 1'"
     ":0rdiv=1/9:1rdiv=1/9:2rdiv=1/9", 10},
    // Three inputs from one file: the clip merged with itself through itself.
    {"merge", "px_merge(src, src, src, U=3, V=3)", "[0:v]split=3[a][b][c];[a][b][c]maskedmerge"},
    {"lut", "src.px_lut(expr=\"255 x -\", U=3, V=3)", "lut=y=255-val:u=255-val:v=255-val"},
    {"lut_10bit", "src.px_lut(expr=\"1023 x -\", U=3, V=3)", "lut=y=1023-val:u=1023-val:v=1023-val", 10},
    // FFmpeg has no motion mask; the nearest is the absolute difference to the previous frame,
    // then the two-threshold rule of px_motion's defaults (d > 10 gives 255, else 0) as a table.
    // px_motion also sums the luma differences for its scene test, which has no counterpart.
    {"motion", "src.px_motion(U=3, V=3)",
     "tblend=all_mode=difference,lut=y='if(gt(val,10),255,0)':u='if(gt(val,10),255,0)':v='if(gt(val,10),255,0)'"},
    // At 10 bits px_motion's default thresholds are 40, and its mask 0 or 1023.
    {"motion_10bit", "src.px_motion(U=3, V=3)",
     "tblend=all_mode=difference,lut=y='if(gt(val,40),1023,0)':u='if(gt(val,40),1023,0)':v='if(gt(val,40),1023,0)'",
     10},
    // FFmpeg's sobel is the full 3x3 operator with a square root; px_edge's sobel uses the four
    // direct neighbours and thresholds.
    {"edge", "src.px_edge(U=3, V=3)", "sobel"},
    {"edge_10bit", "src.px_edge(U=3, V=3)", "sobel", 10},
    {"expand", "src.px_expand(U=3, V=3)", "dilation"},
    {"expand_10bit", "src.px_expand(U=3, V=3)", "dilation", 10},
    {"inpand", "src.px_inpand(U=3, V=3)", "erosion"},
    {"inpand_10bit", "src.px_inpand(U=3, V=3)", "erosion", 10},
    {"invert", "src.px_invert(U=3, V=3)", "negate"},
    {"logic", "px_logic(src, src, mode=\"and\", U=3, V=3)", "[0:v]split[a][b];[a][b]blend=all_mode=and"},
    {"lutxy", "px_lutxy(src, src, expr=\"x y + 2 /\", U=3, V=3)",
     "[0:v]split[a][b];[a][b]lut2=c0='(x+y)/2':c1='(x+y)/2':c2='(x+y)/2'"},
    {"lutxy_10bit", "px_lutxy(src, src, expr=\"x y + 2 /\", U=3, V=3)",
     "[0:v]split[a][b];[a][b]lut2=c0='(x+y)/2':c1='(x+y)/2':c2='(x+y)/2'", 10},
    // A horizontal [1 2 1] / 4 through px_expr's relative reads and geq's p(X, Y), both repeating
    // the edges; geq's chroma expressions default to the luma's.
    {"expr", "px_expr(src, \"x[-1,0] x[1,0] + x 2 * + 4 /\")", "geq=lum='(p(X-1,Y)+p(X+1,Y)+2*p(X,Y))/4'"},
    // The clip as its own seeds and growth mask: every non-zero sample is a seed, on both sides
    // (FFmpeg's threshold 0), and the same regions are grown; FFmpeg writes the growth mask's
    // samples where px_hysteresis writes max. px_mappedblur has no peer among FFmpeg's filters.
    {"hysteresis", "px_hysteresis(src, src, U=3, V=3)", "[0:v]split[a][b];[a][b]hysteresis"},
    {"hysteresis_10bit", "px_hysteresis(src, src, U=3, V=3)", "[0:v]split[a][b];[a][b]hysteresis", 10},
    // The runner's clip tools: Crop against crop, the resizers and conversions against zscale, which
    // runs the same library (zimg) with the same settings.
    {"crop", "src.Crop(240, 0, -240, 0)", "crop=1440:1080:240:0"},
    {"bicubic_resize", "src.BicubicResize(1280, 720)",
     "zscale=w=1280:h=720:filter=bicubic:param_a=0.3333333333333333:param_b=0.3333333333333333"},
    {"spline36_resize", "src.Spline36Resize(3840, 2160)", "zscale=w=3840:h=2160:filter=spline36"},
    {"convert_bits", "src.ConvertBits(10)", "zscale,format=yuv420p10le"},
    {"convert_yv24", "src.ConvertToYV24()", "zscale=filter=bicubic:param_a=0.3333333333333333:param_b=0.3333333333333333,format=yuv444p"},
};

// What a failed program said first.
std::string firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The 1920x1080 clip both sides read at `bits` bits, made once per run from TestClip by the
// runner, and the folder it lives in, removed when the program ends.
class PeerInput {
public:
    static PeerInput& get(int bits) {
        if (bits == 8) {
            static PeerInput input(8);
            return input;
        }
        static PeerInput deep(bits);
        return deep;
    }
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }
    std::string errorFile(const std::string& name) const { return dir_ + "/" + name + ".err"; }

    ~PeerInput() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

private:
    explicit PeerInput(int bits) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pellix-peers-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        dir_ = pattern;
        path_ = dir_ + "/input-1920x1080-" + std::to_string(bits) + "bit.y4m";
        const std::string clip = "TestClip(width=1920, height=1080, length=" + std::to_string(kFrames) +
                                 ", bits=" + std::to_string(bits) + ")";
        if (!PellixBench::runProgram({PELLIX_RUNNER_PATH, "run", "--plugin", PELLIX_MODULE_PATH, "-e", clip, "-o",
                                      path_, "--quiet"},
                                     errorFile("input")))
            problem_ = "the runner could not write the input: " + firstLine(errorFile("input"));
    }

    std::string dir_, path_, problem_;
};

void reportFrames(benchmark::State& state) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

// Runs one side of a pair until the benchmark has its time, pinned to the current processor.
void runSide(benchmark::State& state, const std::vector<std::string>& argv, const std::string& errorFile) {
    const int cpu = ::sched_getcpu();
    for (auto _ : state) {
        if (!PellixBench::runProgram(argv, errorFile, cpu)) {
            state.SkipWithError(("failed: " + firstLine(errorFile)).c_str());
            return;
        }
    }
    reportFrames(state);
}

void pellixSide(benchmark::State& state, const Peer& peer) {
    const PeerInput& input = PeerInput::get(peer.bits);
    if (!input.problem().empty()) {
        state.SkipWithError(input.problem().c_str());
        return;
    }
    const std::string script = "src = Y4MSource(\"" + input.path() + "\")\n" + peer.pellix + "\n";
    runSide(state,
            {PELLIX_RUNNER_PATH, "run", "--plugin", PELLIX_MODULE_PATH, "--threads", "1", "--quiet", "-e", script, "-o",
             "/dev/null"},
            input.errorFile(std::string(peer.name) + "-pellix"));
}

void ffmpegSide(benchmark::State& state, const Peer& peer) {
    static const std::string ffmpeg = PellixBench::findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        state.SkipWithError("ffmpeg is not installed (PELLIX_WITH_FFMPEG=1 scripts/setup.sh installs it)");
        return;
    }
    const PeerInput& input = PeerInput::get(peer.bits);
    if (!input.problem().empty()) {
        state.SkipWithError(input.problem().c_str());
        return;
    }
    // One thread for the decoder, the filters and the encoder alike.
    std::vector<std::string> argv{ffmpeg, "-nostdin", "-hide_banner", "-v", "error", "-threads", "1",
                                  "-filter_threads", "1", "-filter_complex_threads", "1",
                                  "-f", "yuv4mpegpipe", "-i", input.path()};
    const std::string chain = peer.ffmpeg;
    if (!chain.empty()) {
        argv.push_back(chain.find('[') == std::string::npos ? "-vf" : "-filter_complex");
        argv.push_back(chain);
    }
    // -strict -1: YUV4MPEG2 of deep samples (ConvertBits) is an extension FFmpeg asks to be allowed.
    for (const char* a : {"-threads", "1", "-strict", "-1", "-f", "yuv4mpegpipe", "-y", "/dev/null"}) argv.push_back(a);
    runSide(state, argv, input.errorFile(std::string(peer.name) + "-ffmpeg"));
}

const bool kRegistered = [] {
    for (const Peer& peer : kPeers) {
        const std::string base = std::string("peer_") + peer.name;
        benchmark::RegisterBenchmark((base + "/pellix").c_str(), [&peer](benchmark::State& s) { pellixSide(s, peer); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/ffmpeg").c_str(), [&peer](benchmark::State& s) { ffmpegSide(s, peer); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
