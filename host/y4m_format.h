// The YUV4MPEG2 format: the stream header, FRAME lines and the size of a frame's picture data.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/plugin_interface.h"

namespace PellixHost {

inline constexpr size_t kMaxHeaderLine = 65536;   // a stream header with its optional X tags
inline constexpr size_t kMaxFrameHeader = 4096;   // "FRAME" and its optional tags


// Reads the stream header line (without its newline) into a VideoInfo. `what` prefixes errors.
// Reads C420 (with its sitings), C422, C444, C411 and Cmono at 8 bits; refuses other colour
// spaces and bit depths naming those, sizes outside 1..16384 or that the format cannot hold, and
// malformed tags. F0:0 (rate unknown) is kept as 0:0. XCOLORRANGE=FULL or LIMITED sets the
// range; the other X tags, in order, go to `otherTags` when given. numFrames is left at 0.
VideoInfo parseY4MHeader(const std::string& line, const std::string& what,
                         std::vector<std::string>* otherTags = nullptr);
// The header line for vi, with its newline; rate, aspect, interlacing, the colour-space tag and
// the 4:2:0 chroma siting kept.
// The range as XCOLORRANGE when it is known, then `otherTags`.
std::string formatY4MHeader(const VideoInfo& vi, const std::vector<std::string>& otherTags = {});
// Bytes of one frame's picture data.
size_t y4mFrameBytes(const VideoInfo& vi);

// Checks a frame header line; throws naming the frame. Returns its parameters (what follows
// "FRAME "), empty when there are none.
std::string checkFrameHeader(const std::string& line, const std::string& what, int n);
// "<what>: frame n is truncated: the input ends after got of its want bytes"
std::string truncatedMessage(const std::string& what, int n, size_t got, size_t want);

}  // namespace PellixHost
