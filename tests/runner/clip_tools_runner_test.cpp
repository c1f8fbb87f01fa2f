// The clip tools in scripts: against FFmpeg's own filters on the same YUV4MPEG2 input, with what
// a stream says of each frame, and the streams they refuse.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

// The frames ffmpeg's filter graph `graph` makes of `inputs`, as YUV4MPEG2 frame payloads.
std::vector<std::string> ffmpegFrames(const std::vector<std::string>& inputs, const std::string& graph) {
    std::string command = "ffmpeg -v error";
    for (const std::string& in : inputs) command += " -i " + in;
    command += " -filter_complex '" + graph + "' -fps_mode passthrough -f yuv4mpegpipe -strict -1 -";
    const RunnerResult r = runShell(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    return parseY4M(r.out).frames;
}

std::vector<std::string> pellixFrames(const std::string& script) {
    const RunnerResult r = runPellix({"run", "-e", script});
    EXPECT_EQ(r.status, 0) << script << "\n" << r.err;
    return parseY4M(r.out).frames;
}

// Two streams of one layout, `a` of 12 frames and `b` of 5, to compare FFmpeg's filters with.
void writeInputs(const std::string& tags, const std::string& a, const std::string& b) {
    for (const auto& [path, length] : {std::pair<std::string, int>{a, 12}, {b, 5}}) {
        if (tags != "C420p10") {
            writeFile(path, makeY4M(48, 32, length, "F25:1 Ip A1:1 " + tags));
            continue;
        }
        // Deep samples, as the runner writes them (which FFmpeg reads back exactly).
        const RunnerResult r = runPellix(
            {"run", "-e", "TestClip(width=48, height=32, length=" + std::to_string(length) + ", bits=10)", "-o", path});
        ASSERT_EQ(r.status, 0) << r.err;
    }
}

struct FfmpegCase {
    std::string script;  // after Y4MSource(a); "B" stands for Y4MSource(b)
    std::string graph;   // ffmpeg's, on inputs a and b
};

void PrintTo(const FfmpegCase& c, std::ostream* os) { *os << c.script; }

void expectFfmpegsFrames(const std::string& tags, const FfmpegCase& c) {
    const std::string dir = scratchDir();
    const std::string a = dir + "/a.y4m", b = dir + "/b.y4m";
    writeInputs(tags, a, b);
    std::string script = "Y4MSource(\"" + a + "\")" + c.script;
    const size_t other = script.find(" B");
    if (other != std::string::npos) script.replace(other + 1, 1, "Y4MSource(\"" + b + "\")");
    const std::vector<std::string> ours = pellixFrames(script);
    const std::vector<std::string> theirs = ffmpegFrames({a, b}, c.graph);
    EXPECT_FALSE(ours.empty()) << c.script;
    EXPECT_TRUE(ours == theirs) << c.script << ": " << ours.size() << " frames against ffmpeg's " << theirs.size();
}

// Crop and AddBorders give FFmpeg's crop and pad sample for sample in every layout and at depth.
class RectanglesFfmpeg : public ::testing::TestWithParam<const char*> {};

TEST_P(RectanglesFfmpeg, EqualFfmpegsCropAndPad) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string tags = GetParam();
    expectFfmpegsFrames(tags, {".Crop(4, 2, -8, 20)", "crop=36:20:4:2"});
    expectFfmpegsFrames(tags, {".Crop(0, 0, 16, 0)", "crop=16:32:0:0"});
    // FFmpeg's pad scales its 8-bit colour to 10 bits by 1023/255, so its neutral chroma is 514,
    // not 512: at depth the borders are held to the samples computed in clip_tools_test.
    if (tags != "C420p10") expectFfmpegsFrames(tags, {".AddBorders(4, 2, 8, 6)", "pad=60:40:4:2:color=black"});
}

INSTANTIATE_TEST_SUITE_P(Layouts, RectanglesFfmpeg, ::testing::Values("C420jpeg", "C422", "C444", "Cmono", "C420p10"));

// The selections, which move whole frames, give FFmpeg's select, reverse and concat.
class SelectionsFfmpeg : public ::testing::TestWithParam<FfmpegCase> {};

TEST_P(SelectionsFfmpeg, EqualFfmpegsSelectReverseAndConcat) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    expectFfmpegsFrames("C420jpeg", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, SelectionsFfmpeg,
    ::testing::Values(FfmpegCase{".Trim(3, 9)", "select=between(n\\,3\\,9)"},
                      FfmpegCase{".Trim(5, -4)", "select=between(n\\,5\\,8)"},
                      FfmpegCase{".SelectEvery(3, 0, 2)", "select=not(mod(n\\,3))+eq(mod(n\\,3)\\,2)"},
                      FfmpegCase{".SelectEvery(4, 1)", "select=eq(mod(n\\,4)\\,1)"},
                      FfmpegCase{".Reverse()", "reverse"},
                      FfmpegCase{" + B", "[0][1]concat=n=2:v=1:a=0"}));

// What a YUV4MPEG2 stream says of each frame (here its field order) follows the frame through
// the selections, and a splice carries the first clip's header tags.
TEST(ClipToolsRunner, FrameParametersFollowTheirFrames) {
    const std::string dir = scratchDir();
    writeFile(dir + "/in.y4m", withFrameParameters(makeY4M(16, 8, 4, "F25:1 Im A1:1 XCOMMENT=first"), {"Itpp", "", "Ibpp", "Ipxx"}));
    writeFile(dir + "/plain.y4m", makeY4M(16, 8, 1, "F25:1 Ip A1:1 XCOMMENT=second"));
    const std::string src = "Y4MSource(\"" + dir + "/in.y4m\")";
    struct Case {
        std::string script;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {src + ".Reverse()", {"FRAME Ipxx", "FRAME Ibpp", "FRAME", "FRAME Itpp"}},
        {src + ".Trim(1, 2).px_invert()", {"FRAME", "FRAME Ibpp"}},
        {src + ".SelectEvery(2, 1, 0)", {"FRAME", "FRAME Itpp", "FRAME Ipxx", "FRAME Ibpp"}},
        {"Y4MSource(\"" + dir + "/plain.y4m\") + " + src + ".Trim(0, 0)",
         {"FRAME", "FRAME Itpp", "FRAME", "FRAME Ibpp", "FRAME Ipxx"}},
    };
    for (const Case& c : cases) {
        const RunnerResult r = runPellix({"run", "-e", c.script});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(frameLines(r.out), c.lines) << c.script;
    }
    const RunnerResult spliced = runPellix({"run", "-e", "Y4MSource(\"" + dir + "/plain.y4m\") + " + src});
    EXPECT_EQ(parseY4M(spliced.out).header, "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 XCOMMENT=second");
}

TEST(ClipToolsRunner, SelectionsRefuseAStreamAndSpliceNeedsTwoClips) {
    const std::string input = makeY4M(16, 8, 4);
    for (const char* tool : {"Trim(1, 2)", "SelectEvery(2, 0)", "Reverse()"}) {
        const RunnerResult r = runPellix({"run", "-e", std::string("Y4MSource(\"-\").") + tool}, input);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(": the clip comes from a stream (standard input or a pipe) whose frames are read once, "
                             "front to back, and whose length is known only at its end: choose its frames with "
                             "--start and --count, or write it to a file first"),
                  std::string::npos)
            << r.err;
    }
    const RunnerResult stream = runPellix({"run", "-e", "a = Y4MSource(\"-\")\na + a"}, input);
    EXPECT_NE(stream.err.find("-e:2:3: Splice: the clip comes from a stream"), std::string::npos) << stream.err;
    const RunnerResult mixed = runPellix({"eval", "-e", "BlankClip(16, 8) + 1"});
    EXPECT_EQ(mixed.err, "pellix: -e:1:18: '+' cannot combine a clip and an int (it adds numbers, joins strings or splices clips)\n");
    const RunnerResult sum = runPellix({"eval", "-e", "a = BlankClip(16, 8, length=3)\na + a.px_invert() + a"});
    EXPECT_EQ(sum.out.rfind("clip: 16x8 YUV 4:2:0 8-bit, 9 frames", 0), 0u) << sum.out << sum.err;
}

}  // namespace
}  // namespace PellixTest
