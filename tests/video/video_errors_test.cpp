// Files VideoSource cannot use get a message that says what is wrong, and a truncated file
// gives the frames before the damage and then names the frame.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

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
    // Lists of other files: one whose second entry is missing (a crash inside the library once),
    // and one naming the output, which got around the check of outputs that are inputs.
    writeFile(dir + "/list.ffconcat", "ffconcat version 1.0\nfile '" + ffv1 + "'\nfile 'missing.mkv'\n");
    writeFile(dir + "/output.ffconcat", "ffconcat version 1.0\nfile '" + ffv1 + "'\nfile 'out.mkv'\n");
    writeFile(dir + "/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.2,\n" + ffv1 + "\n#EXT-X-ENDLIST\n");
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const std::string listed = "which reads a list of other files; VideoSource opens one media file: name that file itself";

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
        {"VideoSource(\"" + dir + "/list.ffconcat\")", "list.ffconcat': this is read by the libraries' concat demuxer "
                                                       "(Virtual concatenation script), " + listed},
        {"VideoSource(\"" + dir + "/output.ffconcat\")", "output.ffconcat': this is read by the libraries' concat demuxer"},
        {"VideoSource(\"" + dir + "/list.m3u8\")", "list.m3u8': this is read by the libraries' hls demuxer (Apple HTTP Live "
                                                   "Streaming), which reads a playlist of other files"},
        // A pipe without a writer would block for ever: refused at once, as are devices.
        {"VideoSource(\"" + dir + "/fifo\")", "fifo': VideoSource needs a regular file it can seek in, and this is a pipe; a "
                                              "YUV4MPEG2 stream from a pipe is read by Y4MSource, and from standard input by "
                                              "Y4MSource(\"-\")"},
        {"VideoSource(\"/dev/zero\")", "'/dev/zero': VideoSource needs a regular file it can seek in, and this is a device"},
        // The output would destroy the input.
        {"VideoSource(\"" + dir + "/out.mkv\")", "is the same file as the input of VideoSource(\"" + dir + "/out.mkv\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunnerResult r = runPellix({"run", "-e", c.script, "-o", dir + "/out.mkv"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(dir + "/out.mkv"), readFile(ffv1)) << "the output is left as it was";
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

// A copy of `path` with bytes of packet `packet` of the video track flipped: one bit in the middle,
// or (`bytes` > 1) one bit of each of several bytes spread over the middle.
std::string damagedCopy(const std::string& path, int packet, int bytes) {
    const RunnerResult probe = runShell("ffprobe -v error -select_streams v -show_entries packet=pos,size -of csv=p=0 '" +
                                        path + "'");
    std::istringstream lines(probe.out);
    std::string line;
    for (int i = 0; i <= packet && std::getline(lines, line); ++i) {
    }
    const size_t comma = line.find(',');
    const size_t size = std::stoul(line.substr(0, comma)), pos = std::stoul(line.substr(comma + 1));
    std::string data = readFile(path);
    for (int k = 0; k < bytes; ++k) data[pos + size / 2 + static_cast<size_t>(k) * 7] ^= k ? 0x55 : 0x10;
    const std::string copy = scratchDir() + "/damaged-" + path.substr(path.rfind('/') + 1);
    writeFile(copy, data);
    return copy;
}

// One flipped bit in an FFV1 packet fails its slice CRC; the decoder conceals the slice and says so
// only in its log. It is an error naming the frame, read in order or not, and so is a frame
// decoded from it; with damaged="conceal" the frames are the same however they are read.
TEST(VideoSourceErrors, ADamagedFrameIsNamedTheSameWayEveryTime) {
    NEED_FFMPEG();
    const std::string crc = videoFile("ffv1-crc.mkv"), mjpeg = videoFile("mjpeg.avi");
    ASSERT_FALSE(crc.empty() || mjpeg.empty());
    const std::string flipped = damagedCopy(crc, 10, 1);
    const std::string said = "VideoSource: '" + flipped + "': frame 10 is damaged (slice CRC mismatch";
    const std::string hint = "; VideoSource(..., damaged=\"conceal\") takes what the decoder makes of it";
    struct Case {
        std::vector<std::string> range;
        int frames;           // written before the error
        std::string message;  // after the file's name
    };
    const Case cases[] = {
        {{}, 10, "frame 10 is damaged (slice CRC mismatch"},
        {{"--start", "10"}, 0, "frame 10 is damaged (slice CRC mismatch"},
        {{"--start", "11", "--threads", "4"}, 0, "frame 11 is decoded from frame 10, which is damaged (slice CRC mismatch"},
        {{"--start", "12"}, 18, ""},  // the next group starts afresh
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"run", "-e", "VideoSource(\"" + flipped + "\")", "--quiet"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const RunnerResult r = runPellix(args);
        EXPECT_EQ(parseY4M(r.out).frames.size(), static_cast<size_t>(c.frames)) << r.err;
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("VideoSource: '" + flipped + "': " + c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(hint), std::string::npos) << r.err;
        // The decoder's own time of the packet means nothing to the user: it is left out.
        EXPECT_EQ(r.err.find("seconds)"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("!at "), std::string::npos) << r.err;
    }

    // Concealed: the same frames in order, from frame 9, and with four workers; each concealed
    // frame named once.
    const std::string conceal = "VideoSource(\"" + flipped + "\", damaged=\"conceal\")";
    const RunnerResult whole = runPellix({"run", "-e", conceal, "--quiet"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> frames = parseY4M(whole.out).frames;
    ASSERT_EQ(frames.size(), 30u);
    for (int n = 10; n < 12; ++n)
        EXPECT_NE(whole.err.find("pellix: warning: VideoSource: '" + flipped + "': frame " + std::to_string(n)),
                  std::string::npos)
            << whole.err;
    EXPECT_EQ(whole.err.find("frame 12"), std::string::npos) << whole.err;
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--start", "9", "--threads", "1"},
                                                  std::vector<std::string>{"--start", "11", "--threads", "4"}}) {
        std::vector<std::string> args{"run", "-e", conceal, "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunnerResult part = runPellix(args);
        ASSERT_EQ(part.status, 0) << part.err;
        const std::vector<std::string> got = parseY4M(part.out).frames;
        const size_t from = std::stoul(extra[1]);
        ASSERT_EQ(got.size(), 30 - from);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == frames[from + i]) << "frame " << from + i;
    }

    // A damaged MJPEG picture: the same error, and the same concealed frames, in every run with
    // four workers (once four different outputs in six runs).
    const std::string broken = damagedCopy(mjpeg, 10, 6);
    std::string first;
    for (int run = 0; run < 3; ++run) {
        const RunnerResult refused = runPellix({"run", "-e", "VideoSource(\"" + broken + "\")", "--quiet", "--threads", "4"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("': frame 10 is damaged ("), std::string::npos) << refused.err;
        const RunnerResult concealed = runPellix(
            {"run", "-e", "VideoSource(\"" + broken + "\", damaged=\"conceal\")", "--quiet", "--threads", "4"});
        ASSERT_EQ(concealed.status, 0) << concealed.err;
        if (run == 0) first = concealed.out;
        EXPECT_TRUE(concealed.out == first) << "run " << run;
    }
    const RunnerResult typo = runPellix({"eval", "-e", "VideoSource(\"" + broken + "\", damaged=\"hide\")"});
    EXPECT_NE(typo.err.find("damaged must be \"error\" or \"conceal\", not \"hide\""), std::string::npos) << typo.err;
}

#endif

}  // namespace
}  // namespace PellixTest
