// One libswscale conversion between pixel formats (and sizes), set up again only when what it
// converts changes. The range is kept: full-range YUV stays full range; RGB becomes
// limited-range YUV (BT.601), libswscale's default and the ffmpeg tool's.
#pragma once

#include "host/io/video/av_support.h"

namespace PellixHost {

class Scaler {
public:
    // Converts srcW x srcH samples of `source` into a w x h picture of `target`, held by the
    // scaler until the next call. Throws HostError when libswscale cannot convert between them.
    const AVFrame& convert(const uint8_t* const planes[], const int pitches[], int srcW, int srcH, AVPixelFormat source,
                           bool fullRange, int w, int h, AVPixelFormat target);

private:
    Av::ScalerPtr context_;
    Av::FramePtr out_;
};

}  // namespace PellixHost
