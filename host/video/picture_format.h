// The formats a clip made from video can have, and the way decoded pictures become its frames:
// copied when the module takes their format, converted with libswscale to the nearest format it
// takes otherwise.
#pragma once

#include <string>

#include "host/plugin_interface.h"
#include "host/video/av_support.h"
#include "host/video/scaler.h"

namespace PellixHost {

// A clip format in libavutil's terms.
struct ClipPictureFormat {
    ColorFormat format;
    AVPixelFormat pixels;     // the same planes
    AVPixelFormat fullRange;  // their full-range twin, or AV_PIX_FMT_NONE
};

// The clip format pictures of `source` are kept in, or converted to when the module does not
// take them: the same chroma subsampling where there is one, 4:4:4 for RGB, grey for grey, and
// 4:2:0 otherwise.
const ClipPictureFormat& nearestClipFormat(AVPixelFormat source);
// The clip format of a script's name for it ("420", "grey"). Throws HostError naming `what`.
const ClipPictureFormat& namedClipFormat(const std::string& name, const std::string& what);
// The clip format of a clip's ColorFormat. Throws HostError for one without pictures (Unknown).
const ClipPictureFormat& clipFormatOf(ColorFormat format);
// True when pictures of `source` are frames of `target` as they are.
bool keepsPictures(AVPixelFormat source, const ClipPictureFormat& target);
// True when the picture says it is full range, or its format does (yuvj420p).
bool isFullRange(const AVFrame& picture);
// "8-bit 4:2:0", for notes.
std::string describeClipFormat(const ClipPictureFormat& format);

// Makes frames of vi (of the format `target`) from decoded pictures. A picture of another size
// is scaled to vi's; one that is larger by less than a chroma sample (an odd size cropped to the
// format) is cropped. One caller at a time.
class PictureConverter {
public:
    PictureConverter(const VideoInfo& vi, const ClipPictureFormat& target) : vi_(vi), target_(target) {}
    PVideoFrame convert(const AVFrame& picture, IScriptEnvironment* env);
    // True once a picture of a size other than the first one's has been scaled.
    bool scaledSizes() const { return scaledSizes_; }

private:
    VideoInfo vi_;
    const ClipPictureFormat& target_;
    Scaler scaler_;
    bool scaledSizes_ = false;
};

}  // namespace PellixHost
