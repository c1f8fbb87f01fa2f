/*
 * Maps between FFmpeg's pixel formats and the planar 8-bit formats a clip can have, and turns
 * decoded pictures into clip frames. One table drives the lookups in both directions. The
 * converter copies samples directly when layout and size allow it, and goes through the scaler
 * otherwise.
 */
#include "host/video/picture_format.h"

#include <cstring>

#include "host/host_error.h"
#include "host/sources.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

// Each row pairs a clip format with its usual and its full-range pixel format; grey has no
// separate full-range one. The first row is also the fallback of nearestClipFormat, so its place
// matters.
const ClipPictureFormat kClipFormats[] = {
    {ColorFormat::YV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P},
    {ColorFormat::YV16, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P},
    {ColorFormat::YV24, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P},
    {ColorFormat::YV411, AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUVJ411P},
    {ColorFormat::Y8, AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE},
};

// The shifts are powers of two: 1 and 1 mean chroma halved both ways, as in 4:2:0. They are
// ignored for a single plane, which has no chroma.
const ClipPictureFormat* withLayout(int planes, int shiftX, int shiftY) {
    for (const ClipPictureFormat& f : kClipFormats) {
        const PlanarLayout l = planarLayout(f.format);
        if (l.planes == planes && (planes == 1 || (l.chromaShiftX == shiftX && l.chromaShiftY == shiftY))) return &f;
    }
    return nullptr;
}

}  // namespace

// Bit depth plays no part: 10-bit 4:2:0 gives YV12. RGB gives YV24, which keeps colour at full
// resolution. A layout without a row, such as 4:4:0, or an unknown format gives YV12.
const ClipPictureFormat& nearestClipFormat(AVPixelFormat source) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(source);
    const ClipPictureFormat* found = nullptr;
    if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) found = withLayout(3, 0, 0);
    else if (d && d->nb_components <= 2) found = withLayout(1, 0, 0);  // grey, with or without alpha
    else if (d) found = withLayout(3, d->log2_chroma_w, d->log2_chroma_h);
    return found ? *found : kClipFormats[0];
}

const ClipPictureFormat& namedClipFormat(const std::string& name, const std::string& what) {
    const ColorFormat format = parseFormatName(what.c_str(), name);
    for (const ClipPictureFormat& f : kClipFormats)
        if (f.format == format) return f;
    throw HostError(what + ": video files cannot be read as \"" + name + "\"");
}

// Either sign is enough, as a picture may be marked by its range field or by its pixel format
// alone.
bool isFullRange(const AVFrame& picture) {
    if (picture.color_range == AVCOL_RANGE_JPEG) return true;
    for (const ClipPictureFormat& f : kClipFormats)
        if (picture.format == f.fullRange) return true;
    return false;
}

bool keepsPictures(AVPixelFormat source, const ClipPictureFormat& target) {
    return source == target.pixels || (target.fullRange != AV_PIX_FMT_NONE && source == target.fullRange);
}

const ClipPictureFormat& clipFormatOf(ColorFormat format) {
    for (const ClipPictureFormat& f : kClipFormats)
        if (f.format == format) return f;
    throw HostError(std::string("video files do not take the format ") + planarLayout(format).name);
}

std::string describeClipFormat(const ClipPictureFormat& format) {
    return std::string("8-bit ") + planarLayout(format.format).sampling;
}

PVideoFrame PictureConverter::convert(const AVFrame& picture, IScriptEnvironment* env) {
    PVideoFrame frame = env->NewVideoFrame(vi_, 16);
    const AVPixelFormat source = static_cast<AVPixelFormat>(picture.format);
    // Cropping an odd size to the format's keeps the pictures' samples; any other difference
    // in size is a change of size within the stream, scaled to the first picture's.
    const PlanarLayout layout = planarLayout(target_.format);
    // For 4:2:0, a 641x481 picture in a 640x480 clip is one sample over each way and is cropped;
    // at 642 wide the difference reaches 2 and it is scaled.
    const bool sameSize = picture.width >= vi_.width && picture.height >= vi_.height &&
                          picture.width - vi_.width < (1 << layout.chromaShiftX) &&
                          picture.height - vi_.height < (1 << layout.chromaShiftY);
    const uint8_t* const* planes = picture.data;
    const int* pitches = picture.linesize;
    if (!sameSize || !keepsPictures(source, target_)) {
        if (!sameSize) scaledSizes_ = true;
        const AVFrame& converted =
            scaler_.convert(picture.data, picture.linesize, sameSize ? vi_.width : picture.width,
                            sameSize ? vi_.height : picture.height, source, isFullRange(picture), vi_.width, vi_.height,
                            target_.pixels);
        planes = converted.data;
        pitches = converted.linesize;
    }
    for (int p = 0; p < vi_.planeCount(); ++p) {
        const int w = vi_.planeWidth(p), h = vi_.planeHeight(p);
        uint8_t* dst = frame->GetWritePtr(p);
        // Row by row, because the two pitches can differ. The offsets are signed, so a picture
        // stored bottom-up, with a negative pitch, is read correctly.
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * frame->GetPitch(p),
                        planes[p] + static_cast<ptrdiff_t>(y) * pitches[p], static_cast<size_t>(w));
    }
    return frame;
}

}  // namespace PellixHost
