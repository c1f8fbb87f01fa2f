// pellix join: runs over consecutive frame ranges of one script, joined without encoding again,
// give the frames (and for lossless files the frame times) of one whole run; segments that do
// not belong together are refused by name, and nothing is left of a join that failed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

// A path that stat fails on for whatever reason counts as absent, and a symbolic link is judged by
// what it points to.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A motion mask looks one frame back, so every segment but the first starts from a frame it
// does not write; the rate is one that milliseconds cannot hold exactly.
const std::string kScript =
    "TestClip(width=64, height=48, length=13, fps=30000, fpsDen=1001)\n"
    "px_merge(last, px_invert(), px_motion(thY1=2, thY2=40))\n";

// The script is written on the first call for a directory and reused after that, so the whole run
// and all the segments compared with it read the same file.
std::string scriptFile(const std::string& dir) {
    const std::string path = dir + "/job.pxs";
    if (!exists(path)) writeFile(path, kScript);
    return path;
}

// Runs the script over [start, start + count) for each segment length, into dir/seg-N.ext.
std::vector<std::string> makeSegments(const std::string& dir, int frames, int length, const std::string& ext) {
    std::vector<std::string> segments;
    // 13 frames in lengths of 5 start at 0, 5 and 10. The names carry the start frame, so a second
    // call with another length overwrites seg-0 and whatever other starts the two share; the
    // returned list, not the directory, says which files belong to a call. A length of 0 would
    // never end the loop.
    for (int start = 0; start < frames; start += length) {
        const std::string path = dir + "/seg-" + std::to_string(start) + "." + ext;
        // The last segment is cut to what remains: from frame 10 of 13 with length 5, the count is
        // 3.
        const RunnerResult r = runPellix({"run", scriptFile(dir), "--start", std::to_string(start), "--count",
                                          std::to_string(std::min(length, frames - start)), "-o", path, "--quiet"});
        // A fatal ASSERT needs a function that returns void, so a failed run is recorded here and
        // its path is still listed; the join that follows then shows the consequence.
        EXPECT_EQ(r.status, 0) << r.err;
        segments.push_back(path);
    }
    return segments;
}

// The segments are joined in the order given. The status is left to the caller, since some tests
// expect the join to be refused.
RunnerResult join(const std::vector<std::string>& segments, const std::string& output) {
    std::vector<std::string> args{"join"};
    args.insert(args.end(), segments.begin(), segments.end());
    args.insert(args.end(), {"-o", output});
    return runPellix(args);
}

// The frames of a file as YUV4MPEG2, and the summary line of it (size, frames, rate).
RunnerResult decode(const std::string& path) { return runPellix({"run", "-e", "VideoSource(\"" + path + "\")", "--quiet"}); }
std::string summary(const std::string& path) { return runPellix({"eval", "-e", "VideoSource(\"" + path + "\")"}).out; }

TEST(Join, YuvSegmentsOfEveryLengthGiveTheBytesOfOneRun) {
    const std::string dir = scratchDir();
    // Without -o the stream comes on standard output, so whole.out holds the header and frames
    // that the joined file must match byte for byte.
    const RunnerResult whole = runPellix({"run", scriptFile(dir), "--quiet"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Length 1 gives thirteen segments, 4 gives 4+4+4+1, 6 gives 6+6+1, and 13 gives a single
    // segment. From the second length on, joined.y4m already exists and has to be replaced.
    for (int length : {1, 4, 6, 13}) {
        SCOPED_TRACE(length);
        const std::string out = dir + "/joined.y4m";
        const RunnerResult r = join(makeSegments(dir, 13, length, "y4m"), out);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(out), whole.out);
    }
}

#ifdef PELLIX_HAVE_FFMPEG
TEST(Join, LosslessSegmentsDecodeToTheFramesAndTimesOfOneRun) {
    const std::string dir = scratchDir();
    const RunnerResult whole = runPellix({"run", scriptFile(dir), "--quiet"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    struct Case {
        const char* segments;
        const char* output;
        int length;
    };
    // Matroska keeps times in milliseconds, NUT in the frame rate itself; the container may change.
    const Case cases[] = {{"mkv", "mkv", 1}, {"mkv", "mkv", 5}, {"nut", "nut", 4}, {"mkv", "nut", 6}};
    // Two references are needed: the uncompressed stream of the whole run for the frames, and a
    // whole run written in the output container for the frame count and rate, since a container
    // may round times in its own way.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.segments) + " to " + c.output + ", " + std::to_string(c.length));
        const std::string reference = dir + "/whole." + c.output;
        ASSERT_EQ(runPellix({"run", scriptFile(dir), "-o", reference, "--quiet"}).status, 0);
        const std::string out = dir + "/joined." + c.output;
        const RunnerResult r = join(makeSegments(dir, 13, c.length, c.segments), out);
        ASSERT_EQ(r.status, 0) << r.err;
        const RunnerResult back = decode(out);
        ASSERT_EQ(back.status, 0) << back.err;
        // The vectors are compared inside EXPECT_TRUE because EXPECT_EQ would print the raw frames
        // on a mismatch.
        EXPECT_TRUE(parseY4M(back.out).frames == parseY4M(whole.out).frames);
        // The same frame count and a constant rate of 30000/1001, as the whole run's file has.
        EXPECT_EQ(summary(out), summary(reference));
    }
}

// H.264 is lossy and each encode starts afresh, so a whole run is no reference here; the joined
// file must decode to the segments' own decoded frames, one after another.
TEST(Join, H264SegmentsEachDecodeAsTheyDidAlone) {
    const std::string dir = scratchDir();
    // Each segment is its own encode (B-frames, so times that decode before they show).
    const std::vector<std::string> segments = makeSegments(dir, 13, 5, "mp4");
    std::vector<std::string> alone;
    for (const std::string& segment : segments) {
        const RunnerResult d = decode(segment);
        ASSERT_EQ(d.status, 0) << d.err;
        for (const std::string& frame : parseY4M(d.out).frames) alone.push_back(frame);
    }
    const std::string out = dir + "/joined.mp4";
    const RunnerResult r = join(segments, out);
    ASSERT_EQ(r.status, 0) << r.err;
    const RunnerResult back = decode(out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(parseY4M(back.out).frames == alone);
    // The comparison above would also pass if both sides had lost the same frames, so the count is
    // pinned to 5 + 5 + 3.
    EXPECT_EQ(alone.size(), 13u);
}
#endif

// Each case pairs segments with the message expected on standard error. Most put a good segment
// first, because the first sets what the later ones are measured against.
TEST(Join, SegmentsThatDoNotBelongTogetherAreRefusedAndNothingIsLeft) {
    const std::string dir = scratchDir();
    const std::vector<std::string> y4m = makeSegments(dir, 6, 3, "y4m");
    const std::string other = dir + "/other.y4m";
    ASSERT_EQ(runPellix({"run", "-e", "TestClip(width=64, height=48, length=2, format=\"444\")", "-o", other}).status, 0);
    const std::string truncated = dir + "/truncated.y4m";
    // The luma of a 64x48 frame alone takes 3072 bytes, so 3000 bytes with the header included end
    // inside frame 0.
    writeFile(truncated, readFile(y4m[1]).substr(0, 3000));
    const std::string empty = dir + "/empty.y4m";
    // Cutting just after the first newline keeps a valid header that no frame follows.
    writeFile(empty, readFile(y4m[1]).substr(0, readFile(y4m[1]).find('\n') + 1));
    const std::string text = dir + "/text.y4m";
    writeFile(text, "not a video\n");
    struct Case {
        std::vector<std::string> segments;
        std::string output, message;
    };
    std::vector<Case> cases = {
        {{y4m[0], other}, "out.y4m", "the segment '" + other + "' has another stream header than the first segment"},
        {{y4m[0], truncated}, "out.y4m", "the segment '" + truncated + "': frame 0 is truncated"},
        {{y4m[0], empty}, "out.y4m", "the segment '" + empty + "' holds no frames"},
        {{y4m[0], text}, "out.y4m", "the segment '" + text + "' is not a YUV4MPEG2 stream"},
        {{y4m[0], dir + "/missing.y4m"}, "out.y4m", "cannot open the segment '" + dir + "/missing.y4m'"},
        {{y4m[0], y4m[1]}, y4m[1], "is the segment '" + y4m[1] + "': writing it would destroy a segment"},
    };
#ifdef PELLIX_HAVE_FFMPEG
    const std::vector<std::string> mkv = makeSegments(dir, 6, 3, "mkv");
    const std::string mp4 = makeSegments(dir, 3, 3, "mp4")[0];
    const std::string small = dir + "/small.mkv";
    ASSERT_EQ(runPellix({"run", "-e", "TestClip(width=32, height=48, length=2)", "-o", small}).status, 0);
    const std::string fast = dir + "/fast.mkv";
    ASSERT_EQ(runPellix({"run", "-e", "TestClip(width=64, height=48, length=2, fps=50)", "-o", fast}).status, 0);
    const std::string sliced = dir + "/sliced.mkv";
    ASSERT_EQ(runPellix({"run", "-e", "TestClip(width=64, height=48, length=2)", "-o", sliced, "--encoder-option",
                         "slices=6"}).status, 0);
    const std::string tagged = dir + "/tagged.mkv", taggedY4m = dir + "/tagged.y4m";
    // Size and rate equal those of the script's segments, so the colour tag is what sets this file
    // apart. In its case it goes first, which makes mkv[0] the segment that is refused.
    writeFile(taggedY4m, makeY4M(64, 48, 2, "F30000:1001 Ip A1:1 C420jpeg XCOLOR=BT709"));
    ASSERT_EQ(runPellix({"run", "-e", "Y4MSource(\"" + taggedY4m + "\")", "-o", tagged}).status, 0);
    const std::string textMkv = dir + "/text.mkv";
    writeFile(textMkv, "not a video\n");
    const std::string held = "holds other video than the first segment: ";
    // The last two cases hold segments that fit each other and fail through the output name:
    // out.y4m asks for YUV4MPEG2 segments, and out.png leads to an image writer.
    cases.insert(cases.end(), {
        {{mkv[0], mp4}, "out.mkv", "the segment '" + mp4 + "' " + held + "its codec is h264, the first's ffv1"},
        {{mkv[0], small}, "out.mkv", "the segment '" + small + "' " + held + "its size is 32x48, the first's 64x48"},
        {{mkv[0], fast}, "out.mkv", "the segment '" + fast + "' " + held + "its rate is 50/1 fps, the first's 30000/1001 fps"},
        {{mkv[0], sliced}, "out.mkv", "the segment '" + sliced + "' " + held + "its codec was set up otherwise"},
        {{tagged, mkv[0]}, "out.mkv", "the segment '" + mkv[0] + "' " + held + "its colour tags (matrix, primaries, transfer) are others"},
        {{mkv[0], y4m[1]}, "out.mkv", "its codec is rawvideo, the first's ffv1"},
        {{mkv[0], textMkv}, "out.mkv", "the segment '" + textMkv + "': not a file that FFmpeg's libraries can read"},
        {{mkv[0], mkv[1]}, "out.y4m", "the segment '" + mkv[0] + "' is not a YUV4MPEG2 stream"},
        {{mkv[0], mkv[1]}, "out.png", "names the image2 writer"},
    });
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Only the case that writes onto one of its own segments gives an absolute path; the other
        // names are placed in the scratch directory.
        const std::string out = c.output[0] == '/' ? c.output : dir + "/" + c.output;
        // What was at the output before decides the check after the join: a segment named as
        // output must keep its bytes, and where nothing was, nothing may appear.
        const std::string before = exists(out) ? readFile(out) : "";
        const RunnerResult r = join(c.segments, out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (before.empty()) EXPECT_FALSE(exists(out));
        else EXPECT_EQ(readFile(out), before);
    }
    // A command line without segments is a usage error with status 2, unlike the refusals above,
    // which end with 1.
    const RunnerResult none = runPellix({"join", "-o", dir + "/out.y4m"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("join needs the SEGMENT files to join"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace PellixTest
