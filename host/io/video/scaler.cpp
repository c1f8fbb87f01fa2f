/*
 * Runs each picture through a cached libswscale context into a picture the scaler owns, so a run
 * of like pictures sets up neither again. The result is overwritten by the next call.
 */
#include "host/io/video/scaler.h"

#include <new>
#include <string>

#include "host/core/host_error.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

const AVFrame& Scaler::convert(const uint8_t* const planes[], const int pitches[], int srcW, int srcH,
                               AVPixelFormat source, bool fullRange, int w, int h, AVPixelFormat target) {
    // sws_getCachedContext frees the context it is given when the parameters differ, so context_
    // gives up ownership first; otherwise it would be freed twice.
    context_.reset(sws_getCachedContext(context_.release(), srcW, srcH, source, w, h, target, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr));
    if (!context_)
        throw HostError("libswscale cannot convert " + Av::pixelFormatName(source) + " pictures of " +
                        std::to_string(srcW) + "x" + std::to_string(srcH) + " to " + Av::pixelFormatName(target));
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(source);
    const bool rgb = d && (d->flags & AV_PIX_FMT_FLAG_RGB);
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // The range is no part of what the cache compares, so it is set anew here: limited YUV gives 0
    // and 0, full-range YUV 1 and 1, RGB 1 and 0. Tables and picture adjustments go back as read.
    if (sws_getColorspaceDetails(context_.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0)
        sws_setColorspaceDetails(context_.get(), inverse, rgb || fullRange, table, !rgb && fullRange, brightness,
                                 contrast, saturation);
    // libswscale's vector code may write past the last sample of a row: the scaler's own padded
    // picture takes that, and callers copy out the samples alone.
    if (!out_ || out_->width != w || out_->height != h || out_->format != target) {
        out_ = Av::newFrame();
        out_->format = target;
        out_->width = w;
        out_->height = h;
        if (av_frame_get_buffer(out_.get(), 64) < 0) throw std::bad_alloc();
    }
    sws_scale(context_.get(), planes, pitches, 0, srcH, out_->data, out_->linesize);
    return *out_;
}

}  // namespace PellixHost
