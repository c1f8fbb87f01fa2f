// Small video files for the tests, made by the ffmpeg command-line tool (once per test run), and
// ffmpeg's own decode of them to compare with.
#pragma once

#include <string>
#include <vector>

namespace PellixTest {

// The reason the tests that need the ffmpeg tool cannot run, or "" when it is there.
std::string missingFfmpeg();

// Skips the test, with that reason, when the ffmpeg tool is missing.
#define NEED_FFMPEG()                            \
    do {                                         \
        const std::string why = missingFfmpeg(); \
        if (!why.empty()) GTEST_SKIP() << why;   \
    } while (0)

// The path of the named test file, made on first use ("" when ffmpeg could not make it; the
// recipes in video_files.cpp say what each one is): "ffv1.mkv", "ffv1-intra.mkv", "mpeg4.mp4",
// "h264.mp4", "h264-open-gop.mkv", "raw.h264", "mpeg4.avi", "vfr.mkv", "10bit.mkv",
// "422-10bit.mkv", "444.mkv", "rgb.mkv", "grey.mkv", "odd.mkv", "audio-first.mkv", "audio.wav",
// "tagged.mp4", "hdr.mkv", "pcm.mov" (colour tags and audio), "long.mkv" and "long.mp4" (60 frames
// each, the MP4 with its index in front), "mpeg2.vob", "mpeg2-bframes.mpg" and "mpeg2.mpg" (100
// frames of MPEG-2 in program streams, the last without B-frames), "ffv1-crc.mkv" (slice CRCs,
// groups of 6) and "mjpeg.avi" (30 frames each).
std::string videoFile(const std::string& name);

// The frames of ffmpeg's decode of path (every picture the decoder gives, none dropped or
// repeated), converted by the given ffmpeg options, each with its planes packed.
std::vector<std::string> ffmpegFrames(const std::string& path, const std::string& conversion = "-pix_fmt yuv420p");

}  // namespace PellixTest
