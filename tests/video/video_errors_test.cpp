// Files VideoSource cannot use get a message that says what is wrong, and a truncated file
// gives the frames before the damage and then names the frame.
#include <gtest/gtest.h>

#include "runner/runner_process.h"
#include "video/video_files.h"

namespace PellixTest {
namespace {

#ifdef PELLIX_HAVE_FFMPEG

TEST(VideoSourceErrors, EveryBadFileGetsItsMessage) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    const std::string ffv1 = videoFile("ffv1.mkv"), audioFirst = videoFile("audio-first.mkv"), wav = videoFile("audio.wav");
    ASSERT_FALSE(ffv1.empty() || audioFirst.empty() || wav.empty());
    // The codec's tag changed to one no decoder knows.
    std::string bytes = readFile(ffv1);
    const size_t tag = bytes.find("FFV1");
    ASSERT_NE(tag, std::string::npos);
    bytes.replace(tag, 4, "QQQQ");
    writeFile(dir + "/unknown.mkv", bytes);
    writeFile(dir + "/text.mkv", "not a video\n");
    writeFile(dir + "/out.mkv", readFile(ffv1));

    struct Case {
        std::string script;
        std::string message;
    };
    const std::string tracks = "(the file's tracks: 0: audio (pcm_s16le), 1: video (ffv1, 64x48))";
    const Case cases[] = {
        {"VideoSource(\"" + dir + "/none.mkv\")", "VideoSource: '" + dir + "/none.mkv': cannot open: No such file or directory"},
        {"VideoSource(\"" + dir + "\")", "VideoSource: '" + dir + "': is a directory"},
        {"VideoSource(\"" + dir + "/text.mkv\")",
         "text.mkv': not a file that FFmpeg's libraries can read, or damaged or truncated: Invalid data found when processing input"},
        {"VideoSource(\"" + wav + "\")", "audio.wav': the file has no video track (the file's tracks: 0: audio (pcm_s16le))"},
        {"VideoSource(\"" + dir + "/unknown.mkv\")",
         "unknown.mkv': track 0 is video in a format that FFmpeg's libraries here cannot decode (unknown, tag 'QQQQ')"},
        {"VideoSource(\"" + audioFirst + "\", track=0)", "audio-first.mkv': track 0 is not video " + tracks},
        {"VideoSource(\"" + audioFirst + "\", track=2)", "audio-first.mkv': there is no track 2 " + tracks},
        {"VideoSource(\"" + ffv1 + "\", format=\"yuv\")", "ffv1.mkv': unknown format \"yuv\" (use \"420\", \"422\""},
        {"VideoSource(\"" + ffv1 + "\", threads=-1)", "ffv1.mkv': threads must be 0 (the library's choice) or more, not -1"},
        {"VideoSource(\"-\")", "VideoSource: '-': VideoSource reads files, which it can seek in; a YUV4MPEG2 stream on "
                                "standard input is read by Y4MSource(\"-\")"},
        // The output would destroy the input.
        {"VideoSource(\"" + dir + "/out.mkv\")", "is the same file as the input of VideoSource(\"" + dir + "/out.mkv\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunnerResult r = runPellix({"run", "-e", c.script, "-o", dir + "/out.mkv"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The audio track before the video one is passed over, or the video one named.
    for (const std::string& script : {"VideoSource(\"" + audioFirst + "\")", "VideoSource(\"" + audioFirst + "\", track=1)"}) {
        const RunnerResult r = runPellix({"eval", "-e", script});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("64x48"), std::string::npos) << r.out;
    }
}

TEST(VideoSourceErrors, ATruncatedFileGivesTheFramesBeforeTheDamageThenNamesTheFrame) {
    NEED_FFMPEG();
    // Matroska knows the length from its header; MP4 lists every picture in its index, and the
    // file then ends inside one.
    for (const char* name : {"long.mkv", "long.mp4"}) {
        SCOPED_TRACE(name);
        const std::string whole = videoFile(name);
        ASSERT_FALSE(whole.empty());
        const std::vector<std::string> expected = ffmpegFrames(whole);
        ASSERT_EQ(expected.size(), 60u);
        const std::string bytes = readFile(whole);
        const std::string cut = scratchDir() + "/cut-" + name;
        writeFile(cut, bytes.substr(0, bytes.size() * 6 / 10));
        const RunnerResult r = runPellix({"run", "-e", "VideoSource(\"" + cut + "\")", "--quiet"});
        EXPECT_EQ(r.status, 1);
        const ParsedY4M got = parseY4M(r.out);
        const size_t k = got.frames.size();
        ASSERT_GT(k, 10u);
        ASSERT_LT(k, 60u);
        for (size_t n = 0; n < k; ++n) EXPECT_TRUE(got.frames[n] == expected[n]) << "frame " << n;
        const std::string message = "frame " + std::to_string(k) +
                                    " cannot be read, the file is damaged or truncated there (";
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("); frames 0 to " + std::to_string(k - 1) + " can be read"), std::string::npos) << r.err;
    }
}

#endif

}  // namespace
}  // namespace PellixTest
