/*
 * Makes blank clips and serves frames from a list in memory. A blank clip is one filled frame
 * whose pointer is repeated for the whole length, so a long clip costs one picture plus a pointer
 * per frame. The size check is separate, so that other sources can share it.
 */
#include "host/sources.h"

#include <cstring>
#include <string>

#include "host/host_error.h"

namespace PellixHost {

FrameListClip::FrameListClip(const VideoInfo& vi, std::vector<PVideoFrame> frames)
    : vi_(vi), frames_(std::move(frames)) {
    // The list decides the length, whatever count the caller's VideoInfo held.
    vi_.numFrames = static_cast<int>(frames_.size());
    for (PVideoFrame& f : frames_)
        if (auto* hf = dynamic_cast<HostFrame*>(f.get())) hf->setWritable(false);
}

PVideoFrame FrameListClip::GetFrame(int n, IScriptEnvironment*) {
    if (frames_.empty()) return PVideoFrame();
    if (n < 0) n = 0;
    if (n >= static_cast<int>(frames_.size())) n = static_cast<int>(frames_.size()) - 1;
    return frames_[static_cast<size_t>(n)];
}

void checkFrameSize(const char* what, long width, long height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw HostError(std::string(what) + ": a frame size of " + std::to_string(width) + "x" +
                        std::to_string(height) + " is not possible (1 to 16384 in each direction)");
    // Zero never gets here, although it is even: the range check above has refused it.
    if (width % 2 || height % 2)
        throw HostError(std::string(what) + ": 4:2:0 needs an even width and height, not " + std::to_string(width) +
                        "x" + std::to_string(height));
}

PClip makeBlankClip(Environment& env, int width, int height, int length, int y, int u, int v) {
    checkFrameSize("BlankClip", width, height);
    if (length < 1) throw HostError("BlankClip: the length must be at least 1, not " + std::to_string(length));
    VideoInfo vi;
    vi.width = width;
    vi.height = height;
    vi.numFrames = length;
    PVideoFrame frame = env.NewVideoFrame(vi, 16);
    const int values[3] = {y, u, v};
    // Filling must come before FrameListClip takes the frame and marks it read-only. Whole rows
    // are set, padding included, and only the low byte counts: 256 becomes 0.
    for (int p = 0; p < 3; ++p)
        std::memset(frame->GetWritePtr(p), values[p] & 0xFF,
                    static_cast<size_t>(frame->GetPitch(p)) * frame->GetHeight(p));
    return PClip(new FrameListClip(vi, std::vector<PVideoFrame>(static_cast<size_t>(length), frame)));
}

}  // namespace PellixHost
