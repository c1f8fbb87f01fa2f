// A clip converted through zimg: resized, resampled to another chroma layout or depth. The one
// place where a clip's format and tags become zimg's and the result's tags are set.
#pragma once

#include <cmath>

#include "interface/plugin_interface.h"

namespace PellixHost {

struct ZimgSettings {
    enum class Filter { Point, Bilinear, Bicubic, Lanczos, Spline16, Spline36, Spline64 };
    enum class Dither { None, Ordered, ErrorDiffusion };
    Filter filter = Filter::Bicubic;  // every plane's
    double paramA = NAN, paramB = NAN;  // bicubic b and c, lanczos taps; NaN: zimg's defaults
    Dither dither = Dither::None;
    // The source rectangle, in luma samples; NaN: the whole picture.
    double left = NAN, top = NAN, width = NAN, height = NAN;
};

// What the clip becomes: `target` holds the format, the size and the depth wanted; its tags
// (range, chroma siting) are set here from the clip's. `name` prefixes every message. Throws
// HostError when zimg refuses the conversion.
PClip makeZimgClip(const char* name, const PClip& clip, VideoInfo target, const ZimgSettings& settings,
                   IScriptEnvironment* env);

}  // namespace PellixHost
