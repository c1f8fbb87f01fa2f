// VideoSource against ffmpeg's own decode of the same files: every frame, byte for byte, in any
// order of access, for any number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "runner/runner_process.h"
#include "video/video_files.h"

#ifdef PELLIX_HAVE_FFMPEG
#include "host/core/environment.h"
#include "host/io/video/video_source.h"
#endif

namespace PellixTest {
namespace {

#ifdef PELLIX_HAVE_FFMPEG

// Two routes lead to the decoder here. Most tests run pellix on a script made by source() and
// parse the YUV4MPEG2 it prints, while the random access test opens the clip inside the test
// process and packs its frames with planes(). Both give frames as plain byte strings that can be
// compared directly with those of ffmpegFrames. source() appends its arguments as they are, so
// they must begin with a comma, as in ", bits=8". Without FFmpeg's libraries only the absence of
// the function is tested.
std::string source(const std::string& path, const std::string& arguments = "") {
    return "VideoSource(\"" + path + "\"" + arguments + ")";
}

// Rows are copied one at a time, rowSize bytes each, because the pitch may be larger and the
// padding has no defined content. The result has the packed layout of ffmpegFrames: an 8-bit 4:2:0
// frame of 64x48 gives 3072 bytes of luma and twice 768 of chroma, 4608 in all.
std::string planes(const VideoFrame& f, const VideoInfo& vi) {
    std::string s;
    for (int p = 0; p < vi.planeCount(); ++p)
        for (int y = 0; y < vi.planeHeight(p); ++y)
            s.append(reinterpret_cast<const char*>(f.GetReadPtr(p)) + static_cast<ptrdiff_t>(y) * f.GetPitch(p),
                     static_cast<size_t>(vi.rowSize(p)));
    return s;
}

TEST(VideoSource, DecodesEveryFrameAsFfmpegDoes) {
    NEED_FFMPEG();
    struct Case {
        const char* file;
        const char* arguments;    // of VideoSource, after the path
        const char* conversion;   // of ffmpeg's decode to compare with
        const char* header;       // in the output's stream header
    };
    // The arguments and the conversion of a case must describe the same format, or the bytes
    // cannot match. The header is only a fragment to search for, so a short one such as "F25:1"
    // leaves the rest unchecked. For vfr.mkv, 30 frames / 2.28 s = 250/19 fps.
    const Case cases[] = {
        {"ffv1.mkv", "", "-pix_fmt yuv420p", "W64 H48 F25:1 Ip A1:1"},
        {"mpeg4.mp4", "", "-pix_fmt yuv420p", "W64 H48 F25:1 Ip A1:1 C420mpeg2"},
        {"h264.mp4", "", "-pix_fmt yuv420p", "W64 H48 F25:1 Ip A1:1 C420mpeg2"},
        {"h264-open-gop.mkv", "", "-pix_fmt yuv420p", "F25:1"},
        {"mpeg4.avi", "", "-pix_fmt yuv420p", "F25:1"},
        {"raw.h264", "", "-pix_fmt yuv420p", "W64 H48"},
        {"audio-first.mkv", "", "-pix_fmt yuv420p", "W64 H48 F25:1"},
        // 30 frames over 2.28 s in the file: read at the rate that keeps that length.
        {"vfr.mkv", "", "-pix_fmt yuv420p", "F250:19"},
        // Formats the module takes are kept; others become the nearest one it takes.
        {"444.mkv", "", "-pix_fmt yuv444p", "C444"},
        {"grey.mkv", "", "-pix_fmt gray", "Cmono"},
        {"10bit.mkv", "", "-pix_fmt yuv420p10le", "W64 H48 F25:1 Ip A1:1 C420p10 XYSCSS=420P10"},
        {"422-10bit.mkv", "", "-pix_fmt yuv422p10le", "C422p10 XYSCSS=422P10"},
        // A depth asked for: fewer bits, through libswscale as ffmpeg converts them.
        {"10bit.mkv", ", bits=8", "-pix_fmt yuv420p", "W64 H48 F25:1 Ip A1:1 XCOLORRANGE=LIMITED"},
        {"ffv1.mkv", ", format=\"444\", bits=12", "-pix_fmt yuv444p12le", "C444p12"},
        {"rgb.mkv", "", "-pix_fmt yuv444p", "C444"},
        {"444.mkv", ", format=\"420\"", "-pix_fmt yuv420p", "W64 H48"},
        // 4:2:0 in whole chroma samples: the last column and row go.
        {"odd.mkv", "", "-vf crop=64:48:0:0", "W64 H48"},
        // Grey is the luma plane as it is; ffmpeg's own conversion to grey would stretch the range.
        {"ffv1.mkv", ", format=\"grey\"", "-vf extractplanes=y", "Cmono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.arguments);
        const std::string path = videoFile(c.file);
        ASSERT_FALSE(path.empty());
        const std::vector<std::string> expected = ffmpegFrames(path, c.conversion);
        // An empty reference would let the comparison pass without looking at a single frame.
        ASSERT_FALSE(expected.empty());
        const RunnerResult r = runPellix({"run", "-e", source(path, c.arguments), "--quiet"});
        ASSERT_EQ(r.status, 0) << r.err;
        const ParsedY4M got = parseY4M(r.out);
        EXPECT_NE(got.header.find(c.header), std::string::npos) << got.header;
        // This has to be fatal, as the loop below uses the same index for both lists.
        ASSERT_EQ(got.frames.size(), expected.size());
        for (size_t n = 0; n < expected.size(); ++n) EXPECT_TRUE(got.frames[n] == expected[n]) << "frame " << n;
    }
}

TEST(VideoSource, AnyFrameInAnyOrderIsTheFrameOfTheFullDecode) {
    NEED_FFMPEG();
    for (const char* file : {"mpeg4.mp4", "h264.mp4", "h264-open-gop.mkv", "mpeg4.avi", "raw.h264", "ffv1-intra.mkv",
                             "mpeg2.vob", "mpeg2-bframes.mpg", "mpeg2.mpg"}) {
        const std::string path = videoFile(file);
        ASSERT_FALSE(path.empty());
        const std::vector<std::string> expected = ffmpegFrames(path);
        ASSERT_FALSE(expected.empty());
        std::vector<int> order(expected.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        // The fixed seed repeats the same order on each run with a given standard library, so a
        // failure can be reproduced.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        // One thread, then four sharing the clip (and, for keyframes alone, its decoders).
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(file) + ", threads " + std::to_string(threads));
            PellixHost::VideoSourceOptions options;
            options.cacheFrames = 2;  // so that frames come from the decoders, not from what they kept
            // Declared before the clip and therefore destroyed after it, so the environment the
            // clip was opened with outlives it.
            PellixHost::Environment env;
            const PClip clip = PellixHost::openVideoSource(path, options, &env);
            const VideoInfo vi = clip->GetVideoInfo();
            ASSERT_EQ(vi.numFrames, static_cast<int>(expected.size()));
            // Full size from the start: each thread then writes only to elements of its own, and
            // the vector never reallocates, so no lock is needed.
            std::vector<std::string> got(expected.size());
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back([&, t] {
                    // Each thread asks for frames through its own Environment; only the clip is
                    // shared.
                    PellixHost::Environment own;
                    // The threads deal the shuffled order out among themselves: of four, thread 1
                    // takes order[1], order[5], order[9] and so on. Every frame is asked for
                    // exactly once.
                    for (size_t i = static_cast<size_t>(t); i < order.size(); i += static_cast<size_t>(threads))
                        got[static_cast<size_t>(order[i])] = planes(*clip->GetFrame(order[i], &own), vi);
                });
            // All threads must end before got is read. No fatal assertion may come between their
            // start and this loop, since returning early would destroy a joinable std::thread and
            // terminate the program.
            for (std::thread& t : pool) t.join();
            for (size_t n = 0; n < expected.size(); ++n) EXPECT_TRUE(got[n] == expected[n]) << "frame " << n;
        }
    }
}

TEST(VideoSource, StartAndCountAndWorkersGiveTheSameFrames) {
    NEED_FFMPEG();
    const std::string path = videoFile("h264.mp4");
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> expected = ffmpegFrames(path);
    // Pins the length the numbers below rely on: frames 17 to 36 lie inside the 48.
    ASSERT_EQ(expected.size(), 48u);
    // Frames count from 0, so the first one out is expected[17]. Three workers must still deliver
    // them in order.
    const RunnerResult part = runPellix({"run", "-e", source(path), "--start", "17", "--count", "20", "--threads", "3"});
    ASSERT_EQ(part.status, 0) << part.err;
    const ParsedY4M frames = parseY4M(part.out);
    ASSERT_EQ(frames.frames.size(), 20u);
    for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(frames.frames[i] == expected[17 + i]) << "frame " << 17 + i;

    for (const char* file : {"h264.mp4", "ffv1-intra.mkv"}) {
        SCOPED_TRACE(file);
        // The script uses the clip three times, once directly and twice through filters, so with
        // eight workers requests for the source can overlap and arrive out of order.
        const std::string script = "a = " + source(videoFile(file)) + "\npx_merge(a, a.px_invert(), a.px_edge())";
        const RunnerResult one = runPellix({"run", "-e", script, "--threads", "1"});
        const RunnerResult eight = runPellix({"run", "-e", script, "--threads", "8"});
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(eight.status, 0) << eight.err;
        // Two equal but empty outputs would pass the comparison below; this rules them out.
        EXPECT_GE(parseY4M(one.out).frames.size(), 30u);
        EXPECT_TRUE(one.out == eight.out);
    }
}

TEST(VideoSource, SaysOnceWhatItConvertsAndAssumes) {
    NEED_FFMPEG();
    struct Case {
        const char* file;
        const char* arguments;  // of VideoSource, after the path
        const char* note;       // expected once on standard error; "" for none
    };
    const Case cases[] = {
        {"10bit.mkv", ", bits=8", "yuv420p10le pictures are converted to 8-bit 4:2:0 with libswscale"},
        {"vfr.mkv", "", "the frame rate varies; its 30 frames are read one after another at their average rate, 250/19 fps (13.158)"},
        {"rgb.mkv", "", "bgr0 pictures are converted to 8-bit 4:4:4 with libswscale"},
        {"odd.mkv", "", "4:2:0 needs an even width and height; the pictures of 65x49 are cropped to 64x48"},
        {"raw.h264", "", "the file's timestamps do not give the order of its pictures; frames are found by decoding from "
                     "the start, so going back is slow"},
        {"ffv1.mkv", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = videoFile(c.file);
        ASSERT_FALSE(path.empty());
        // Two workers and the same file named twice: one clip, one note.
        const std::string clip = source(path, c.arguments);
        const RunnerResult r = runPellix({"run", "-e", "px_merge(" + clip + ", " + clip + ", " + clip + ".px_invert())",
                                          "--threads", "2", "-o", "/dev/null"});
        ASSERT_EQ(r.status, 0) << r.err;
        // An empty note would be found at position 0 of any text, so these cases instead require
        // that nothing at all is written to standard error.
        if (*c.note == '\0') {
            EXPECT_EQ(r.err, "");
            continue;
        }
        const size_t at = r.err.find(c.note);
        ASSERT_NE(at, std::string::npos) << r.err;
        // Searching again from just past the first match finds a repeat, which would mean that
        // each mention of the file or each worker reported for itself.
        EXPECT_EQ(r.err.find(c.note, at + 1), std::string::npos) << r.err;
    }
}

#else

TEST(VideoSource, IsNotThereWithoutFfmpegsLibraries) {
    // The name is looked up before any file is opened, so a.mkv does not have to exist.
    const RunnerResult r = runPellix({"eval", "-e", "VideoSource(\"a.mkv\")"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("there is no function named 'VideoSource'"), std::string::npos) << r.err;
}

#endif

}  // namespace
}  // namespace PellixTest
