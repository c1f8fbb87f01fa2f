// The formats a clip made from video can have, and the way decoded pictures become its frames:
// copied when the module takes their format, converted with libswscale to the nearest format it
// takes otherwise.
#pragma once

#include <string>

#include "interface/plugin_interface.h"
#include "host/io/video/av_support.h"
#include "host/io/video/scaler.h"

namespace PellixHost {

// A clip format in libavutil's terms.
struct ClipPictureFormat {
    ColorFormat format;
    AVPixelFormat pixels;     // the same planes, in native byte order
    AVPixelFormat fullRange;  // their full-range twin, or AV_PIX_FMT_NONE
};

// The clip format pictures of `source` are kept in, or converted to when the module does not
// take them: the same chroma subsampling where there is one, 4:4:4 for RGB, grey for grey, and
// 4:2:0 otherwise; at the least depth FFmpeg has for it of at least the source's (`bits`
// instead, when it is not 0). `layout` (a format of the layout wanted, at any depth) overrides
// the layout. Throws HostError naming `what` for floating-point samples or samples of more than
// 16 bits unless `bits` is given, and for a layout and depth FFmpeg has no format of, or that
// would lose bits unless `bits` asks for fewer.
const ClipPictureFormat& clipFormatFor(AVPixelFormat source, ColorFormat layout, int bits, const std::string& what);
// The clip format of a clip's ColorFormat; null when FFmpeg's libraries have none (4:1:1 deeper
// than 8 bits, the odd depths 11, 13 and 15).
const ClipPictureFormat* clipFormatOf(ColorFormat format);
// Bits per sample of a pixel format (the deepest component's), 0 for an unknown one.
int pixelFormatBits(AVPixelFormat format);
// True when pictures of `source` are frames of `target` as they are.
bool keepsPictures(AVPixelFormat source, const ClipPictureFormat& target);
// True when the picture says it is full range, or its format does (yuvj420p).
bool isFullRange(const AVFrame& picture);
// "8-bit 4:2:0", "10-bit grey", for notes.
std::string describeFormat(ColorFormat format);

// Makes frames of vi (of the format `target`) from decoded pictures. A picture of another size
// is scaled to vi's; one that is larger by less than a chroma sample (an odd size cropped to the
// format) is cropped. A picture whose samples the frame is, as they are, becomes the frame without
// a copy (read only; it holds the picture). One caller at a time.
class PictureConverter {
public:
    PictureConverter(const VideoInfo& vi, const ClipPictureFormat& target) : vi_(vi), target_(target) {}
    PVideoFrame convert(const AVFrame& picture, IScriptEnvironment* env);
    // True once a picture of a size other than the first one's has been scaled.
    bool scaledSizes() const { return scaledSizes_; }

private:
    // The alignment of the planes and pitches of the host's frames (NewVideoFrame's default).
    static constexpr int kFrameAlign = 16;
    // Whether the picture's planes can be the frame's: counted buffers, at the host's alignment.
    bool handsOn(const AVFrame& picture) const;

    VideoInfo vi_;
    const ClipPictureFormat& target_;
    Scaler scaler_;
    bool scaledSizes_ = false;
};

}  // namespace PellixHost
