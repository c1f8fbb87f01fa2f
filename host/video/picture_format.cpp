#include "host/video/picture_format.h"

#include <cstring>

#include "host/host_error.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

const ClipPictureFormat kClipFormats[] = {
    {ColorFormat::YV12, "420", "8-bit 4:2:0", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, 3, 1, 1},
};

const ClipPictureFormat* withPlanes(int planes, int shiftX, int shiftY) {
    for (const ClipPictureFormat& f : kClipFormats)
        if (f.planes == planes && (planes == 1 || (f.chromaShiftX == shiftX && f.chromaShiftY == shiftY))) return &f;
    return nullptr;
}

bool isFullRange(const AVFrame& picture) {
    if (picture.color_range == AVCOL_RANGE_JPEG) return true;
    const AVPixelFormat f = static_cast<AVPixelFormat>(picture.format);
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
           f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

const ClipPictureFormat& nearestClipFormat(AVPixelFormat source) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(source);
    const ClipPictureFormat* found = nullptr;
    if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) found = withPlanes(3, 0, 0);
    else if (d && d->nb_components <= 2) found = withPlanes(1, 0, 0);  // grey, with or without alpha
    else if (d) found = withPlanes(3, d->log2_chroma_w, d->log2_chroma_h);
    return found ? *found : kClipFormats[0];
}

const ClipPictureFormat& namedClipFormat(const std::string& name, const std::string& what) {
    std::string names;
    for (const ClipPictureFormat& f : kClipFormats) {
        if (name == f.name) return f;
        names += std::string(names.empty() ? "" : ", ") + "\"" + f.name + "\"";
    }
    throw HostError(what + ": format must be one of " + names + ", not \"" + name + "\"");
}

bool keepsPictures(AVPixelFormat source, const ClipPictureFormat& target) {
    return source == target.pixels || (target.fullRange != AV_PIX_FMT_NONE && source == target.fullRange);
}

PVideoFrame PictureConverter::convert(const AVFrame& picture, IScriptEnvironment* env) {
    PVideoFrame frame = env->NewVideoFrame(vi_, 16);
    const AVPixelFormat source = static_cast<AVPixelFormat>(picture.format);
    // Cropping an odd size to the format's keeps the pictures' samples; any other difference
    // in size is a change of size within the stream, scaled to the first picture's.
    const bool sameSize = picture.width >= vi_.width && picture.height >= vi_.height &&
                          picture.width - vi_.width < (1 << target_.chromaShiftX) &&
                          picture.height - vi_.height < (1 << target_.chromaShiftY);
    const uint8_t* const* planes = picture.data;
    const int* pitches = picture.linesize;
    if (!sameSize || !keepsPictures(source, target_)) {
        if (!sameSize) scaledSizes_ = true;
        const int srcW = sameSize ? vi_.width : picture.width, srcH = sameSize ? vi_.height : picture.height;
        scaler_.reset(sws_getCachedContext(scaler_.release(), srcW, srcH, source, vi_.width, vi_.height,
                                           target_.pixels, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler_)
            throw HostError("cannot convert " + Av::pixelFormatName(source) + " pictures of " + std::to_string(srcW) + "x" +
                            std::to_string(srcH) + " to " + target_.description);
        // The range stays what it was: a full-range source gives full-range frames. RGB becomes
        // limited-range YUV, libswscale's default.
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(source);
        const bool rgb = d && (d->flags & AV_PIX_FMT_FLAG_RGB);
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
    for (int p = 0; p < target_.planes; ++p) {
        const int w = vi_.planeWidth(p), h = vi_.planeHeight(p);
        uint8_t* dst = frame->GetWritePtr(p);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * frame->GetPitch(p), planes[p] + static_cast<ptrdiff_t>(y) * pitches[p],
                        static_cast<size_t>(w));
    }
    return frame;
}

}  // namespace PellixHost
