// The YUV4MPEG2 format: the stream header, FRAME lines and the size of a frame's picture data.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/core/colour_tags.h"
#include "interface/plugin_interface.h"

namespace PellixHost {

inline constexpr size_t kMaxHeaderLine = 65536;   // a stream header with its optional X tags
inline constexpr size_t kMaxFrameHeader = 4096;   // "FRAME" and its optional tags


// Reads the stream header line (without its newline) into a VideoInfo. `what` prefixes errors.
// Reads C420 (with its sitings), C422, C444, C411 and Cmono at 8 bits, and C420p, C422p, C444p,
// C411p and Cmono with a depth of 9 to 16 bits (C420p10, Cmono16); without a C tag, the format
// XYSCSS names (as FFmpeg reads it), else 4:2:0. Refuses other colour spaces and depths naming
// those, a C tag and an XYSCSS that disagree, sizes outside 1..16384 or that the format cannot
// hold, and malformed tags. F0:0 (rate unknown) is kept as 0:0. XCOLORRANGE=FULL or LIMITED sets
// the range, XCHROMALOC the siting the C tag cannot name (a C tag that names another is an
// error), and XCOLOR the colour tags given `colour`: XCOLOR=BT709 for matrix, primaries and
// transfer of one of FFmpeg's names (any case), else their code points (XCOLOR=9,9,16; names are
// read in their places too). A value that is not such is said once and the tag kept as it is. The other X tags (XYSCSS included), in order, go to `otherTags` when given.
// numFrames is left at 0.
VideoInfo parseY4MHeader(const std::string& line, const std::string& what,
                         std::vector<std::string>* otherTags = nullptr, ColourTags* colour = nullptr);
// The header line for vi, with its newline; rate, aspect, interlacing, the colour-space tag and
// the 8-bit 4:2:0 chroma siting kept. XYSCSS beside the C tag when `otherTags` has one (rewritten
// if it no longer names vi's format) and for every deep format but grey, as FFmpeg writes it.
// The range as XCOLORRANGE when it is known, then the siting as XCHROMALOC where the C tag cannot
// name it and the colour tags that are specified, then the rest of `otherTags`. FFmpeg's reader
// takes a header line of 95 characters at most and ignores those two tags: where they would make
// the line longer, XYSCSS goes first when a C tag says the same, then those two, which are named
// in `omitted`.
std::string formatY4MHeader(const VideoInfo& vi, const std::vector<std::string>& otherTags = {},
                            const ColourTags& colour = {}, std::string* omitted = nullptr);
// Bytes of one frame's picture data.
size_t y4mFrameBytes(const VideoInfo& vi);
// Whether FFmpeg's reader takes the tag formatY4MHeader writes for vi's format: every 8-bit one,
// 4:2:0, 4:2:2 and 4:4:4 at 9, 10, 12, 14 and 16 bits, grey at 9, 10, 12 and 16. It reads the
// others (C411p10, Cmono14, C420p11) as 8-bit pictures.
bool ffmpegReadsY4MFormat(ColorFormat format);

// Checks a frame header line; throws naming the frame. Returns its parameters (what follows
// "FRAME "), empty when there are none.
std::string checkFrameHeader(const std::string& line, const std::string& what, int n);
// "<what>: frame n is truncated: the input ends after got of its want bytes"
std::string truncatedMessage(const std::string& what, int n, size_t got, size_t want);

}  // namespace PellixHost
