// Running the real pellix executable from tests: arguments, standard input, and what comes out.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace PellixTest {

// Whether this test program is built with AddressSanitizer, whose shadow memory and quarantine
// count in what a process holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct RunnerResult {
    int status = -1;  // exit status; 128 + signal when killed
    long peakKilobytes = 0;  // the most memory it (or a process it waited for) held, by the kernel's count
    std::string out;
    std::string err;
};

// Runs pellix with `args` (after --plugin naming the module just built), feeding `input` on standard input.
RunnerResult runPellix(const std::vector<std::string>& args, const std::string& input = "");
// Runs pellix like runPellix (no input) and sends it `signal` the first time `when` holds for
// what it has written so far; returns what it wrote and its status.
RunnerResult runPellixSignalled(const std::vector<std::string>& args, int signal,
                                const std::function<bool(const RunnerResult&)>& when);
// The frames the last progress line on standard error counts as written (0 before the first).
int framesInProgress(const std::string& err);
// Runs a shell command line (for pipelines with other programs); PELLIX names the runner.
RunnerResult runShell(const std::string& command, const std::string& input = "");

// A fresh directory under /tmp, removed when the test program ends.
std::string scratchDir();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The chroma planes a stream header's C tag implies (4:2:0 without one), and the bytes of a
// sample (2 for the deep tags, C420p10, Cmono16).
struct ChromaPlanes {
    int width, height, count, bytes;
};
ChromaPlanes chromaPlanesOf(const std::string& tags, int width, int height);

// A YUV4MPEG2 stream: header line, then `frames` frames whose samples are a simple function of
// their position and frame number, in the colour space of the C tag.
std::string makeY4M(int width, int height, int frames, const std::string& tags = "F25:1 Ip A1:1 C420jpeg");

// The stream's header line and frame payloads, split apart; empty header when it is not one.
struct ParsedY4M {
    std::string header;
    std::vector<std::string> frames;
};
ParsedY4M parseY4M(const std::string& bytes);
// The stream with frame k's FRAME line carrying parameters[k] (none where it is empty).
std::string withFrameParameters(std::string y4m, const std::vector<std::string>& parameters);
// Every FRAME line of a stream, without its newline.
std::vector<std::string> frameLines(const std::string& y4m);

bool haveProgram(const std::string& name);

// A deep pixel format of FFmpeg's ("yuv420p10le") and its largest sample.
struct DeepFormat {
    const char* pixFmt;
    int max;
};
// The command that has FFmpeg write its own YUV4MPEG2 file of one 64x32 frame of noise over the
// format's whole range, a different noise per seed; with maskAbove (0 to 1) a mask of the same
// noise instead: max where it is above maskAbove, else 0.
std::string ffmpegNoiseCommand(const std::string& path, const DeepFormat& f, int seed, double maskAbove = 0);

// The raw samples (pixFmt) of a script's output, written to a YUV4MPEG2 file in dir and read back
// by ffmpeg, and of FFmpeg's filter graph over the input files: the two sides of a cross-check.
// Fails the test at the first step that fails (use it under ASSERT_NO_FATAL_FAILURE).
void ourAndFfmpegSamples(const std::string& script, const std::vector<std::string>& inputs, const std::string& graph,
                         const std::string& pixFmt, const std::string& dir, std::string* ours, std::string* theirs);

// A decoded PNG: width, height, channels and the samples; empty when it cannot be read.
struct Png {
    unsigned width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
};
Png readPng(const std::string& path);

}  // namespace PellixTest
