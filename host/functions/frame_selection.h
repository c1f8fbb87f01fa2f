// The clip tools that choose frames: Trim, SelectEvery, Reverse, splicing (a + b) and AssumeFPS.
// Their frames are other clips' frames, unchanged; what a source says of each frame (a
// YUV4MPEG2 stream's frame parameters, the field order) follows its frame.
#pragma once

#include <vector>

#include "interface/plugin_interface.h"

namespace PellixHost {

// Frames first to last. last 0: to the end; last < 0: -last frames. Every frame asked for must be
// there. Throws HostError with the reason, as the other makers do.
PClip makeTrim(const PClip& clip, int first, int last);
// Of every `cycle` frames, those at the offsets (0 to cycle - 1, in the order given, repeats
// allowed); a cycle cut short by the end gives its offsets up to the first it lacks.
PClip makeSelectEvery(const PClip& clip, int cycle, const std::vector<int>& offsets);
PClip makeReverse(const PClip& clip);
// The clips one after the other: one format, size and rate.
PClip makeSplice(const std::vector<PClip>& clips);
// The same frames at another rate.
PClip makeAssumeFps(const PClip& clip, int numerator, int denominator);

}  // namespace PellixHost
