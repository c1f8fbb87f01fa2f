// Encoded output chosen by the output's name: lossless FFV1 gives back exactly what was written,
// H.264 files are what ffprobe expects, the container keeps rate, aspect, range and field order,
// and a run that stops early leaves a closed file or none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include "runner/runner_process.h"
#include "video/video_files.h"

namespace PellixTest {
namespace {

// Each test runs the pellix program on a short script, with an output name in a scratch directory,
// then judges the exit status, the text on standard error and the file left behind. What a file
// holds is read back in one of three ways: ffprobe for the stream's properties, VideoSource for a
// round trip, or ffmpeg's own decode for the pictures. PELLIX_HAVE_FFMPEG chooses at build time
// between these tests and a single one that expects encoded output to be refused. exists() answers
// false whenever stat fails, whatever the reason.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

#ifdef PELLIX_HAVE_FFMPEG

// ffprobe's entries for the video track, "key=value" lines.
std::string probe(const std::string& path, const std::string& entries) {
    // With -count_frames ffprobe decodes the whole stream, so nb_read_frames is a true count and
    // not one copied from the container. The path stands in single quotes for the shell and so
    // must not hold one itself.
    const RunnerResult r = runShell("ffprobe -v error -select_streams v -count_frames -show_entries stream=" + entries +
                                    " -of default=noprint_wrappers=1 '" + path + "'");
    // A failed ffprobe comes back as text that holds none of the wanted entries, so the caller's
    // own search fails; callers that print the text then show ffprobe's error too.
    return r.status == 0 ? r.out : "ffprobe failed: " + r.err;
}

TEST(VideoOutput, LosslessFilesGiveBackWhatWasWritten) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    // A source with a known rate, aspect, interlacing and range, in each format.
    const std::string y4m = dir + "/in.y4m";
    // Five frames of 32x16 at 30000/1001 fps, top field first, with 16:15 pixels and full range:
    // none of these is a usual default, so a value lost on the way shows up in the header.
    writeFile(y4m, makeY4M(32, 16, 5, "F30000:1001 It A16:15 C420jpeg XCOLORRANGE=FULL"));
    // The sizes try the edges of each format. 4:4:4 and grey have no subsampled chroma and can be
    // odd in both directions; 4:1:1 has one chroma sample for four pixels of a row, so a width of
    // 44 gives chroma rows of 11, an odd count.
    const std::string scripts[] = {
        "Y4MSource(\"" + y4m + "\").px_invert()",
        "TestClip(width=48, height=32, length=6, format=\"422\")",
        "TestClip(width=45, height=31, length=4, format=\"444\")",
        "TestClip(width=44, height=30, length=4, format=\"411\")",
        "TestClip(width=33, height=17, length=4, format=\"grey\")",
    };
    for (const std::string& script : scripts) {
        // Without -o the stream goes to standard output as YUV4MPEG2. This one run is the
        // reference for all three containers.
        const RunnerResult direct = runPellix({"run", "-e", script, "--quiet"});
        ASSERT_EQ(direct.status, 0) << direct.err;
        for (const char* ext : {"mkv", "nut", "avi"}) {
            SCOPED_TRACE(script + " as ." + ext);
            // The name does not depend on the script, so from the second script on each run has to
            // replace the file the previous script left.
            const std::string file = dir + "/out." + ext;
            const RunnerResult wrote = runPellix({"run", "-e", script, "-o", file, "--quiet"});
            ASSERT_EQ(wrote.status, 0) << wrote.err;
            EXPECT_NE(probe(file, "codec_name").find("codec_name=ffv1"), std::string::npos);
            const RunnerResult back = runPellix({"run", "-e", "VideoSource(\"" + file + "\")", "--quiet"});
            ASSERT_EQ(back.status, 0) << back.err;
            const ParsedY4M a = parseY4M(direct.out), b = parseY4M(back.out);
            // Comparing inside EXPECT_TRUE keeps gtest from printing whole frames of binary data
            // when they differ.
            EXPECT_TRUE(a.frames == b.frames);
            // Matroska keeps the whole header; NUT and AVI have no field order to keep.
            if (std::string(ext) == "mkv") {
                EXPECT_EQ(b.header, a.header);
            }
        }
    }
}

TEST(VideoOutput, EncodedFilesCarryTheClipsRateAspectRangeAndFieldOrder) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    const std::string y4m = dir + "/in.y4m";
    writeFile(y4m, makeY4M(64, 48, 30, "F30000:1001 It A16:15 C420jpeg XCOLORRANGE=FULL"));
    // Options are added after the common arguments. Where they are empty, the extension alone has
    // to lead to the expected codec.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* codec;
    };
    const Case cases[] = {
        {"out.mp4", {}, "codec_name=h264"},
        {"out.mov", {}, "codec_name=h264"},
        {"out.mkv", {}, "codec_name=ffv1"},
        {"crf.mp4", {"--crf", "30", "--encoder-option", "preset=ultrafast", "--encoder-option", "g=5"}, "codec_name=h264"},
        {"mpeg4.avi", {"--codec", "mpeg4"}, "codec_name=mpeg4"},
        {"x264.mkv", {"--codec", "libx264"}, "codec_name=h264"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/" + c.name;
        std::vector<std::string> args{"run", "-e", "Y4MSource(\"" + y4m + "\")", "-o", file, "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunnerResult r = runPellix(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string p = probe(file, "codec_name,width,height,r_frame_rate,nb_read_frames,sample_aspect_ratio,"
                                          "color_range,field_order");
        // These repeat the values given to makeY4M above: 64x48, 30 frames, F30000:1001 and
        // A16:15. Likewise full range is "pc" to ffprobe, and top field first is "tt".
        std::vector<std::string> wanted{c.codec, "width=64", "height=48", "r_frame_rate=30000/1001", "nb_read_frames=30",
                                        "sample_aspect_ratio=16:15"};
        // AVI has no place for the range or the field order, nor has MPEG-4 part 2.
        if (std::string(c.name) != "mpeg4.avi") wanted.insert(wanted.end(), {"color_range=pc", "field_order=tt"});
        // The newline added to each entry makes the match end with the value; without it
        // "width=64" would also accept "width=640", and 30 frames would accept 300.
        for (const std::string& want : wanted) EXPECT_NE(p.find(want + "\n"), std::string::npos) << want << " in\n" << p;
    }
}

TEST(VideoOutput, AnEncoderThatDoesNotTakeTheFormatGetsTheNearestOneItTakes) {
    NEED_FFMPEG();
    const std::string file = scratchDir() + "/444.avi";
    const RunnerResult r = runPellix({"run", "-e", "TestClip(width=64, height=48, length=5, format=\"444\")", "-o",
                                      file, "--codec", "mpeg4", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The conversion has to be reported even though the run has --quiet, since the file no longer
    // holds the format the script made.
    EXPECT_NE(r.err.find("mpeg4 does not take 8-bit 4:4:4; '" + file + "' gets the frames converted to yuv420p"),
              std::string::npos)
        << r.err;
    const std::string p = probe(file, "pix_fmt,nb_read_frames");
    // One search covers both entries because ffprobe prints pix_fmt directly before
    // nb_read_frames; the final newline keeps 5 from matching 50.
    EXPECT_NE(p.find("pix_fmt=yuv420p\nnb_read_frames=5\n"), std::string::npos) << p;
}

TEST(VideoOutput, NamesAndSettingsThatCannotBeWrittenAreRefusedBeforeAnyWork) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    struct Case {
        std::string output;
        std::vector<std::string> options;
        // The status is 2 when an option's value is malformed or out of range, as with "preset"
        // without "=" or a crf of 64, one above the limit. It is 1 when the command line reads
        // well but the output cannot be made as asked.
        int status;
        std::string message;
    };
    // Each message is a fragment to be found somewhere in standard error. Those that quote the
    // output's path are built with dir, as the scratch directory is known only at run time.
    const Case cases[] = {
        {"out.xyz", {}, 1, "'" + dir + "/out.xyz': no container is known by the extension .xyz; name the output .mkv, .nut or .avi (FFV1), .mp4 or .mov (H.264), or .y4m or - (YUV4MPEG2)"},
        {"out.wav", {}, 1, "(.wav) holds no video"},
        {"out.png", {}, 1, ".png names the image2 writer, which makes files of its own (for one picture, use pellix snapshot)"},
        {"out.y4m", {"--crf", "20"}, 1, "--codec, --crf and --encoder-option choose an encoder, but '" + dir + "/out.y4m' is written as YUV4MPEG2, which is not encoded"},
        {"out.mkv", {"--codec", "nothing"}, 1, "--codec: FFmpeg's libraries here have no encoder named 'nothing'"},
        {"out.mkv", {"--codec", "aac"}, 1, "--codec: 'aac' does not encode video"},
        {"out.mp4", {"--codec", "ffv1"}, 1, "--codec: the MP4 (MPEG-4 Part 14) container (.mp4) cannot hold ffv1 video"},
        {"out.mkv", {"--crf", "20"}, 1, "--crf: the ffv1 encoder has no crf setting (libx264 has one)"},
        {"out.mp4", {"--encoder-option", "colour=blue"}, 1, "--encoder-option: the libx264 encoder has no option 'colour'"},
        {"out.mp4", {"--encoder-option", "preset=sideways"}, 1, "cannot open the libx264 encoder for '" + dir + "/out.mp4'"},
        {"out.mp4", {"--encoder-option", "preset"}, 2, "--encoder-option needs KEY=VALUE, not 'preset'"},
        {"out.mp4", {"--crf", "64"}, 2, "--crf needs a whole number from 0 to 63, not '64'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " " + (c.options.empty() ? "" : c.options[0]));
        const std::string file = dir + "/" + c.output;
        std::vector<std::string> args{"run", "-e", "TestClip(width=64, height=48, length=3)", "-o", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunnerResult r = runPellix(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Several cases share out.mkv or out.mp4, so a file left by one of them would also fail
        // the later cases of that name.
        EXPECT_FALSE(exists(file));
    }
}

TEST(VideoOutput, APipeTakesMatroskaButNotMp4) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    for (const char* name : {"pipe.mkv", "pipe.mp4"}) {
        SCOPED_TRACE(name);
        const std::string pipe = dir + "/" + name, copy = pipe + ".copy";
        // Opening a FIFO blocks until the other end is opened too, so cat has to run in the
        // background before pellix starts. If pellix refuses without opening the pipe, cat would
        // wait forever, and timeout ends it after 20 seconds. The status is saved first because
        // wait replaces $?; the wait itself makes sure the copy is complete before it is read.
        const RunnerResult r = runShell("mkfifo '" + pipe + "' && { timeout 20 cat '" + pipe + "' > '" + copy +
                                        "' & }; $PELLIX run -e 'TestClip(width=64, height=48, length=5)' -o '" + pipe +
                                        "'; status=$?; wait; exit $status");
        if (std::string(name) == "pipe.mkv") {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ffmpegFrames(copy).size(), 5u);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("this container goes back to fill in its index, so it needs a file, not a pipe"),
                      std::string::npos)
                << r.err;
        }
    }
}

TEST(VideoOutput, ARunThatStopsEarlyLeavesAClosedFileOrNone) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    // A source that ends in damage after some frames: the frames before it make a whole file.
    const std::string whole = videoFile("long.mkv");
    ASSERT_FALSE(whole.empty());
    const std::string bytes = readFile(whole);
    const std::string cut = dir + "/cut.mkv";
    // Half of the bytes keeps the file's beginning, so the source opens and gives frames before it
    // reaches the damage.
    writeFile(cut, bytes.substr(0, bytes.size() / 2));
    const std::string out = dir + "/out.mkv";
    const RunnerResult r = runPellix({"run", "-e", "VideoSource(\"" + cut + "\")", "-o", out, "--quiet"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> expected = ffmpegFrames(whole);
    const std::vector<std::string> kept = ffmpegFrames(out);
    // The lower bound shows that real work was kept, the upper one that the run did stop early.
    // The upper bound also keeps expected[n] within range in the loop below.
    ASSERT_GT(kept.size(), 5u);
    ASSERT_LT(kept.size(), expected.size());
    // The number in the message is checked against what ffmpeg can decode from the file, so a
    // frame counted but never flushed would be noticed.
    EXPECT_NE(r.err.find("'" + out + "' is closed with the " + std::to_string(kept.size()) + " frames made before the stop"),
              std::string::npos) << r.err;
    for (size_t n = 0; n < kept.size(); ++n) EXPECT_TRUE(kept[n] == expected[n]) << "frame " << n;

    // SIGTERM ends the run after a whole frame, and the file is closed with the frames so far.
    const std::string stopped = dir + "/stopped.mkv";
    // The clip is far too long to finish by itself. The signal waits until the progress output
    // shows more than 50 frames, so it arrives in the middle of the work and not during start-up.
    const RunnerResult term = runPellixSignalled(
        {"run", "-e", "TestClip(width=64, height=48, length=100000)", "-o", stopped, "--threads", "2", "--progress"},
        SIGTERM, [&](const RunnerResult& sofar) { return framesInProgress(sofar.err) > 50; });
    // 128 plus the signal's number is the shell's convention for a process ended by a signal, here
    // 143.
    EXPECT_EQ(term.status, 128 + SIGTERM) << term.err;
    // How many frames are done when the signal lands depends on timing, so the count is taken from
    // the file and both messages must agree with it.
    const size_t frames = ffmpegFrames(stopped).size();
    EXPECT_GT(frames, 0u);
    for (const std::string& said : {"is closed with the " + std::to_string(frames) + " frames made before the stop",
                                    "stopped by SIGTERM after " + std::to_string(frames) + " whole frames"})
        EXPECT_NE(term.err.find(said), std::string::npos) << term.err;
}

#else

TEST(VideoOutput, WithoutFfmpegsLibrariesOnlyYuv4mpeg2IsWritten) {
    const std::string file = scratchDir() + "/out.mkv";
    const RunnerResult r = runPellix({"run", "-e", "TestClip(width=64, height=48, length=3)", "-o", file});
    EXPECT_EQ(r.status, 1);
    // The refusal has to name the build as the cause, as .mkv is an extension that other builds do
    // write.
    EXPECT_NE(r.err.find("this pellix is built without FFmpeg's libraries and writes YUV4MPEG2 only"), std::string::npos)
        << r.err;
    EXPECT_FALSE(exists(file));
}

#endif

}  // namespace
}  // namespace PellixTest
