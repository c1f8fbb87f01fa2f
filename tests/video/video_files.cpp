#include "video/video_files.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "runner/runner_process.h"

namespace PellixTest {

namespace {

// 64x48 pictures of ffmpeg's moving test pattern.
const char* const kPattern = "-f lavfi -i testsrc2=size=64x48:rate=25";

struct Recipe {
    const char* name;
    std::string arguments;  // between "ffmpeg -v error -y" and the output name
};

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> all = {
        {"ffv1.mkv", std::string(kPattern) + " -frames:v 30 -c:v ffv1"},
        // Every picture a keyframe: VideoSource gives the workers decoders of their own.
        {"ffv1-intra.mkv", std::string(kPattern) + " -frames:v 30 -c:v ffv1 -g 1"},
        // Open groups: the B-frames after each keyframe are shown before it.
        {"mpeg4.mp4", std::string(kPattern) + " -frames:v 40 -c:v mpeg4 -bf 2 -g 12"},
        {"h264.mp4", std::string(kPattern) + " -frames:v 48 -c:v libx264 -bf 3 -g 12 -keyint_min 12"},
        {"h264-open-gop.mkv", std::string(kPattern) + " -frames:v 48 -c:v libx264 -bf 3 -g 12 -keyint_min 12 -x264-params open-gop=1"},
        // A raw H.264 stream has no timestamps at all.
        {"raw.h264", std::string(kPattern) + " -frames:v 30 -c:v libx264 -bf 3 -g 12"},
        // AVI leaves the presentation times of reordered pictures out.
        {"mpeg4.avi", std::string(kPattern) + " -frames:v 30 -c:v mpeg4 -bf 2 -g 10"},
        // Three frames of every six kept, at their times: 40 ms apart, then a gap of 160 ms.
        {"vfr.mkv", std::string(kPattern) + " -vf select='lt(mod(n\\,6)\\,3)' -fps_mode vfr -frames:v 30 -c:v ffv1"},
        {"10bit.mkv", std::string(kPattern) + " -frames:v 20 -pix_fmt yuv420p10le -c:v ffv1"},
        {"422-10bit.mkv", std::string(kPattern) + " -frames:v 10 -pix_fmt yuv422p10le -c:v ffv1"},
        {"444.mkv", std::string(kPattern) + " -frames:v 10 -pix_fmt yuv444p -c:v ffv1"},
        {"rgb.mkv", std::string(kPattern) + " -frames:v 10 -pix_fmt bgr0 -c:v ffv1"},
        {"grey.mkv", std::string(kPattern) + " -frames:v 10 -pix_fmt gray -c:v ffv1"},
        // 4:2:0 at an odd size.
        {"odd.mkv", std::string(kPattern) + " -frames:v 10 -vf scale=65:49,format=yuv420p -c:v ffv1"},
        {"audio-first.mkv", "-f lavfi -i sine=d=1 -f lavfi -i testsrc2=size=64x48:rate=25:d=0.8 -map 0:a -map 1:v "
                            "-c:a pcm_s16le -c:v ffv1"},
        {"audio.wav", "-f lavfi -i sine=d=0.2"},
        // Colour tags and audio to carry: BT.709 H.264 with AAC; 10-bit BT.2020 PQ, full range,
        // top-left siting, with FLAC; PCM audio, which MP4 does not take.
        {"tagged.mp4", std::string(kPattern) + " -f lavfi -i sine=d=1.6 -frames:v 40 -c:v libx264 -bf 2 -g 12 "
                       "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv -c:a aac"},
        {"hdr.mkv", std::string(kPattern) + " -f lavfi -i sine=d=0.8 -frames:v 20 -pix_fmt yuv420p10le -c:v ffv1 "
                    "-colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084 -color_range pc "
                    "-chroma_sample_location topleft -c:a flac"},
        {"pcm.mov", std::string(kPattern) + " -f lavfi -i sine=d=0.8 -frames:v 20 -c:v ffv1 -c:a pcm_s16le"},
        {"long.mkv", std::string(kPattern) + " -frames:v 60 -c:v ffv1"},
        // FFV1 with a CRC in every slice, and groups of 6 whose later pictures carry on the
        // coder's state; MJPEG, every picture on its own.
        {"ffv1-crc.mkv", std::string(kPattern) + " -frames:v 30 -c:v ffv1 -level 3 -slicecrc 1 -g 6"},
        {"mjpeg.avi", std::string(kPattern) + " -frames:v 30 -c:v mjpeg"},
        // MPEG-2 program streams, whose packets a parser cuts from the stream: after a seek it
        // hands out pieces until it finds a picture's start, and guesses decoding times anew.
        {"mpeg2.vob", std::string(kPattern) + " -frames:v 100 -c:v mpeg2video -bf 2 -g 12 -f vob"},
        {"mpeg2-bframes.mpg", std::string(kPattern) + " -frames:v 100 -c:v mpeg2video -bf 2 -g 12 -f mpeg"},
        {"mpeg2.mpg", std::string(kPattern) + " -frames:v 100 -c:v mpeg2video -bf 0 -g 12 -f mpeg"},
        // The index in front, so that a cut file still opens and ends inside a picture.
        {"long.mp4", std::string(kPattern) + " -frames:v 60 -c:v libx264 -bf 3 -g 12 -movflags +faststart"},
    };
    return all;
}

}  // namespace

std::string missingFfmpeg() {
    static const bool present = haveProgram("ffmpeg") && haveProgram("ffprobe");
    return present ? "" : "the ffmpeg and ffprobe tools are not installed";
}

std::string videoFile(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    static const std::string dir = scratchDir();
    std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    for (const Recipe& r : recipes()) {
        if (name != r.name) continue;
        const std::string path = dir + "/" + name;
        const RunnerResult result = runShell("ffmpeg -v error -y -nostdin " + r.arguments + " '" + path + "'");
        if (result.status != 0) {
            std::fprintf(stderr, "ffmpeg could not make %s: %s\n", name.c_str(), result.err.c_str());
            return "";
        }
        return made[name] = path;
    }
    return "";
}

std::vector<std::string> ffmpegFrames(const std::string& path, const std::string& conversion) {
    const RunnerResult r = runShell("ffmpeg -v error -nostdin -i '" + path + "' -fps_mode passthrough " + conversion +
                                    " -strict -1 -f yuv4mpegpipe -");
    if (r.status != 0) return {};
    return parseY4M(r.out).frames;
}

}  // namespace PellixTest
