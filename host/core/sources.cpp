/*
 * Makes clips out of frames held in memory and checks the sizes, layout names and depths given for
 * them. A blank clip is made by checking its settings, filling one frame and handing that same
 * frame to the list clip once per frame number, so a longer clip costs pointers, not pictures. The
 * list clip marks its frames read-only, so the filling has to come first. The checks throw with
 * the caller's name in front.
 */
#include "host/core/sources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/host_error.h"

namespace PellixHost {

FrameListClip::FrameListClip(const VideoInfo& vi, std::vector<PVideoFrame> frames)
    : vi_(vi), frames_(std::move(frames)) {
    // The count comes from the list and overrides the caller's, so numFrames agrees with the
    // frames held.
    vi_.numFrames = static_cast<int>(frames_.size());
    for (PVideoFrame& f : frames_)
        if (auto* hf = dynamic_cast<HostFrame*>(f.get())) hf->setWritable(false);
}

PVideoFrame FrameListClip::GetFrame(int n, IScriptEnvironment*) {
    if (frames_.empty()) return PVideoFrame();
    if (n < 0) n = 0;
    // With 50 frames, -3 gives frame 0 and 50 gives frame 49. An empty list has returned above, as
    // its last index would be -1.
    if (n >= static_cast<int>(frames_.size())) n = static_cast<int>(frames_.size()) - 1;
    return frames_[static_cast<size_t>(n)];
}

void checkFrameSize(const char* what, long width, long height, ColorFormat format) {
    // The limits are tested while the sides are still long; narrowing to int first could turn a
    // huge size into one that passes.
    if (width < kMinFrameSide || height < kMinFrameSide || width > kMaxFrameSide || height > kMaxFrameSide)
        throw HostError(std::string(what) + ": a frame size of " + std::to_string(width) + "x" +
                        std::to_string(height) + " is not possible (" + std::to_string(kMinFrameSide) + " to " +
                        std::to_string(kMaxFrameSide) + " in each direction)");
    VideoInfo vi;
    vi.format = format;
    vi.width = static_cast<int>(width);
    vi.height = static_cast<int>(height);
    if (!vi.sizeFitsFormat()) {
        const PlanarLayout l = planarLayout(format);
        throw HostError(std::string(what) + ": " + l.sampling + " needs " + l.sizeRule + ", not " +
                        std::to_string(width) + "x" + std::to_string(height));
    }
}

size_t packedFrameBytes(const VideoInfo& vi) {
    size_t bytes = 0;
    // For 640x360 in 8-bit 4:2:0 this adds up to 640*360 + 2*(320*180) = 345600.
    for (int p = 0; p < vi.planeCount(); ++p) bytes += static_cast<size_t>(vi.rowSize(p)) * vi.planeHeight(p);
    return bytes;
}

ColorFormat parseFormatName(const char* what, const std::string& name) {
    for (ColorFormat f : kPlanarFormats)
        if (name == formatName(f)) return f;
    std::string list;
    for (ColorFormat f : kPlanarFormats) list += std::string(list.empty() ? "" : ", ") + "\"" + formatName(f) + "\"";
    // "420p10", "grey16": a layout with a depth, which bits= gives.
    for (ColorFormat f : kPlanarFormats) {
        const std::string layout = formatName(f);
        // "420p10" is longer than "420" and begins with it, so its message carries the hint on
        // bits=; "42" gets the plain message below.
        if (name.size() > layout.size() && name.compare(0, layout.size(), layout) == 0)
            throw HostError(std::string(what) + ": unknown format \"" + name + "\" (use " + list +
                            "; the depth goes in bits=, 8 to 16)");
    }
    throw HostError(std::string(what) + ": unknown format \"" + name + "\" (use " + list + ")");
}

int checkSampleBits(const char* what, int bits) {
    if (bits < kMinSampleBits || bits > kMaxSampleBits)
        throw HostError(std::string(what) + ": bits must be 8 to 16, not " + std::to_string(bits) + " (" +
                        takenFormats() + ")");
    return bits;
}

std::string takenFormats() {
    return "Pellix takes integer samples of 8 to 16 bits in 4:2:0, 4:2:2, 4:4:4, 4:1:1 and grey; "
           "no floating point";
}

const char* formatName(ColorFormat format) {
    switch (format) {
        case ColorFormat::YV12: return "420";
        case ColorFormat::YV16: return "422";
        case ColorFormat::YV24: return "444";
        case ColorFormat::YV411: return "411";
        case ColorFormat::Y8: return "grey";
        default: break;
    }
    return "unknown";
}

PClip makeBlankClip(Environment& env, const BlankClipSettings& s) {
    checkFrameSize("BlankClip", s.width, s.height, s.format);
    if (s.length < 1) throw HostError("BlankClip: the length must be at least 1, not " + std::to_string(s.length));
    VideoInfo vi;
    vi.width = s.width;
    vi.height = s.height;
    vi.format = s.format;
    vi.numFrames = s.length;
    PVideoFrame frame = env.NewVideoFrame(vi, 16);
    // The values are taken as they are, not scaled to the depth: 128 stays 128 in a 10-bit plane.
    const int values[3] = {s.y, s.u, s.v};
    for (int p = 0; p < vi.planeCount(); ++p) {
        // Pitch times height takes in the row padding, so a plane is filled in one go.
        const size_t bytes = static_cast<size_t>(frame->GetPitch(p)) * frame->GetHeight(p);
        if (vi.BytesPerComponent() == 1)
            std::memset(frame->GetWritePtr(p), values[p] & 0xFF, bytes);
        else
            std::fill_n(reinterpret_cast<uint16_t*>(frame->GetWritePtr(p)), bytes / 2, static_cast<uint16_t>(values[p]));
    }
    return PClip(new FrameListClip(vi, std::vector<PVideoFrame>(static_cast<size_t>(s.length), frame)));
}

}  // namespace PellixHost
