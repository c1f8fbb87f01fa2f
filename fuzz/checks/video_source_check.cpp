// VideoSource fed from memory through its own I/O context: container and codec input of any
// kind reaches libavformat's probing, the index, the decoders and the conversion. Whatever the
// bytes, opening either fails with a message or gives a clip whose frames can each be read, or
// refused with a message, the same way in any order of reading: every frame for a codec whose
// keyframes start its decoder afresh, the first frame for the others (a damaged H.264 or MPEG-4
// stream may decode a later group differently after the group before it than from its keyframe).
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/checks/checks.h"
#include "host/core/host_error.h"

#ifdef PELLIX_HAVE_FFMPEG
#include "host/io/video/video_decoder.h"
#include "host/io/video/video_input.h"
#include "host/io/video/video_source.h"
#endif

namespace PellixFuzz {

#ifdef PELLIX_HAVE_FFMPEG

namespace {

// Frames beyond these sizes would make a short input cost gigabytes; they say nothing more.
constexpr int kMaxSide = 1024;
constexpr int kFramesChecked = 6;

// A frame's visible samples, or the message that refused it.
std::string readFrame(IClip& clip, int n, PellixHost::Environment& env) {
    try {
        const PVideoFrame frame = clip.GetFrame(n, &env);
        if (!frame) finding("frame %d: the clip gave no frame", n);
        const VideoInfo& vi = clip.GetVideoInfo();
        std::string samples;
        for (int p = 0; p < vi.planeCount(); ++p)
            for (int y = 0; y < vi.planeHeight(p); ++y)
                samples.append(reinterpret_cast<const char*>(frame->GetReadPtr(p)) + y * frame->GetPitch(p),
                               static_cast<size_t>(vi.planeWidth(p) * vi.BytesPerComponent()));
        return "frame:" + samples;
    } catch (const PellixHost::HostError& e) {
        return std::string("error:") + e.what();
    }
}

PClip open(const std::string& bytes, bool conceal, PellixHost::Environment& env, bool& everyFrame) {
    using namespace PellixHost;
    const auto memory = videoBytesInMemory(bytes);
    try {
        {
            const Av::InputPtr input = openVideoInput(memory, "input", "fuzz");
            const AVCodecParameters& p = *input->streams[chooseVideoTrack(*input, -1, "fuzz")]->codecpar;
            if (p.width > kMaxSide || p.height > kMaxSide) return PClip();
            everyFrame = keyframesResetDecoder(p);
        }
        VideoSourceOptions options;
        options.threads = 1;
        options.maxDecoders = 2;
        options.conceal = conceal;
        return openVideoSource(memory, "input", options, &env);
    } catch (const HostError&) {
        return PClip();
    } catch (const std::bad_alloc&) {
        return PClip();
    }
}

}  // namespace

void checkVideoSource(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PellixHost::Environment env;
    // Damage refused and damage concealed: both give the same frames, or the same refusals, in
    // order and backwards.
    for (bool conceal : {false, true}) {
        bool everyFrame = false;
        const PClip forward = open(bytes, conceal, env, everyFrame);
        if (!forward) return;
        const VideoInfo& vi = forward->GetVideoInfo();
        if (vi.width > kMaxSide || vi.height > kMaxSide) return;
        const int count = everyFrame ? std::min(vi.numFrames, kFramesChecked) : 1;
        std::vector<std::string> inOrder;
        for (int n = 0; n < std::min(vi.numFrames, kFramesChecked); ++n) {
            const std::string frame = readFrame(*forward, n, env);
            if (n < count) inOrder.push_back(frame);
        }
        readFrame(*forward, vi.numFrames - 1, env);
        const PClip backward = open(bytes, conceal, env, everyFrame);
        if (!backward) finding("the input opened once and not the second time");
        for (int n = std::min(vi.numFrames, kFramesChecked) - 1; n >= 0; --n) {
            const std::string again = readFrame(*backward, n, env);
            if (n < count && again != inOrder[static_cast<size_t>(n)])
                finding("%s: frame %d differs between reading in order and backwards: %.200s / %.200s",
                        conceal ? "concealed" : "refused", n, inOrder[static_cast<size_t>(n)].c_str(), again.c_str());
        }
    }
}

#else

void checkVideoSource(const uint8_t*, size_t) {}

#endif

}  // namespace PellixFuzz
