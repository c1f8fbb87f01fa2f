/*
 * Builds the one-line description of a clip from its VideoInfo, with the colour tags looked up
 * through its metadata id. Details that are unset are left out, except the rate and the
 * interlacing, which are then called unknown.
 */
#include "host/core/video_summary.h"

#include "host/core/stream_metadata.h"

namespace PellixHost {

const char* fieldOrderName(FieldOrder order) {
    switch (order) {
        case FieldOrder::Progressive: return "progressive";
        case FieldOrder::TopFirst: return "interlaced, top field first";
        case FieldOrder::BottomFirst: return "interlaced, bottom field first";
        case FieldOrder::Mixed: return "mixed interlacing";
        case FieldOrder::Unknown: break;
    }
    return "unknown interlacing";
}

std::string formatDescription(ColorFormat format) {
    const PlanarLayout l = planarLayout(format);
    const std::string depth = " " + std::to_string(bitsPerSample(format)) + "-bit";
    // A single plane means grey, which has no chroma sampling to name.
    return (l.planes == 1 ? std::string("grey") : std::string("YUV ") + l.sampling) + depth;
}

std::string summarizeClip(const VideoInfo& vi) {
    std::string s = "clip: " + std::to_string(vi.width) + "x" + std::to_string(vi.height) + " " +
                    formatDescription(vi.format) + ", ";
    // The test is not for equality because filters may add frames: 10 more make 1073741834, which
    // is still no true count.
    if (vi.numFrames >= kStreamLength)
        s += "frames until the stream ends";
    else
        s += std::to_string(vi.numFrames) + (vi.numFrames == 1 ? " frame" : " frames");
    // Both branches end in a comma and a space, since the field order follows either way. A zero
    // in either half of the rate means it is unknown.
    if (vi.fpsNumerator && vi.fpsDenominator)
        s += ", " + std::to_string(vi.fpsNumerator) + "/" + std::to_string(vi.fpsDenominator) + " fps, ";
    else
        s += ", unknown rate, ";
    s += fieldOrderName(vi.fieldOrder);
    if (vi.aspectNumerator && vi.aspectDenominator)
        s += ", pixel aspect " + std::to_string(vi.aspectNumerator) + ":" + std::to_string(vi.aspectDenominator);
    if (vi.range != ColorRange::Unknown) s += vi.range == ColorRange::Full ? ", full range" : ", limited range";
    const std::string colour = describeColour(colourOf(vi));
    if (!colour.empty()) s += ", " + colour;
    return s;
}

}  // namespace PellixHost
