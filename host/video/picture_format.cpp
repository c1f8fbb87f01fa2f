#include "host/video/picture_format.h"

#include <cstring>

#include "host/host_error.h"
#include "host/sources.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

const ClipPictureFormat kClipFormats[] = {
    {ColorFormat::YV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P},
    {ColorFormat::YV16, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P},
    {ColorFormat::YV24, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P},
    {ColorFormat::YV411, AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUVJ411P},
    {ColorFormat::Y8, AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE},
};

const ClipPictureFormat* withLayout(int planes, int shiftX, int shiftY) {
    for (const ClipPictureFormat& f : kClipFormats) {
        const PlanarLayout l = planarLayout(f.format);
        if (l.planes == planes && (planes == 1 || (l.chromaShiftX == shiftX && l.chromaShiftY == shiftY))) return &f;
    }
    return nullptr;
}

bool isFullRange(const AVFrame& picture) {
    if (picture.color_range == AVCOL_RANGE_JPEG) return true;
    for (const ClipPictureFormat& f : kClipFormats)
        if (picture.format == f.fullRange) return true;
    return false;
}

bool isRgb(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

}  // namespace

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

bool keepsPictures(AVPixelFormat source, const ClipPictureFormat& target) {
    return source == target.pixels || (target.fullRange != AV_PIX_FMT_NONE && source == target.fullRange);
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
    const bool sameSize = picture.width >= vi_.width && picture.height >= vi_.height &&
                          picture.width - vi_.width < (1 << layout.chromaShiftX) &&
                          picture.height - vi_.height < (1 << layout.chromaShiftY);
    const uint8_t* const* planes = picture.data;
    const int* pitches = picture.linesize;
    if (!sameSize || !keepsPictures(source, target_)) {
        if (!sameSize) scaledSizes_ = true;
        const int srcW = sameSize ? vi_.width : picture.width, srcH = sameSize ? vi_.height : picture.height;
        scaler_.reset(sws_getCachedContext(scaler_.release(), srcW, srcH, source, vi_.width, vi_.height,
                                           target_.pixels, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler_)
            throw HostError("cannot convert " + Av::pixelFormatName(source) + " pictures of " + std::to_string(srcW) + "x" +
                            std::to_string(srcH) + " to " + describeClipFormat(target_));
        // The range stays what it was: a full-range source gives full-range frames. RGB becomes
        // limited-range YUV, libswscale's default.
        const bool rgb = isRgb(source);
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler_.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0) {
            const int full = isFullRange(picture) ? 1 : 0;
            sws_setColorspaceDetails(scaler_.get(), inverse, rgb ? 1 : full, table, rgb ? 0 : full, brightness, contrast,
                                     saturation);
        }
        // libswscale's vector code may write past the last sample of a row; its own padded
        // buffer takes that, and the frame gets the picture alone.
        if (!scratch_ || scratch_->width != vi_.width || scratch_->height != vi_.height) {
            scratch_ = Av::newFrame();
            scratch_->format = target_.pixels;
            scratch_->width = vi_.width;
            scratch_->height = vi_.height;
            if (av_frame_get_buffer(scratch_.get(), 64) < 0) throw std::bad_alloc();
        }
        sws_scale(scaler_.get(), picture.data, picture.linesize, 0, srcH, scratch_->data, scratch_->linesize);
        planes = scratch_->data;
        pitches = scratch_->linesize;
    }
    for (int p = 0; p < vi_.planeCount(); ++p) {
        const int w = vi_.planeWidth(p), h = vi_.planeHeight(p);
        uint8_t* dst = frame->GetWritePtr(p);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * frame->GetPitch(p), planes[p] + static_cast<ptrdiff_t>(y) * pitches[p],
                        static_cast<size_t>(w));
    }
    return frame;
}

}  // namespace PellixHost
