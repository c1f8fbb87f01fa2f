/*
 * Writes each frame as a FRAME line followed by its planes, with the stream header in front of the
 * first. The constructor builds the header from the VideoInfo and the source's registered
 * metadata, if there is any, and tells the user where FFmpeg's reader would fall short. writeFrame
 * gathers pointers rather than copies and hands them to OutputFile in one call.
 */
#include "host/io/y4m_writer.h"

#include "host/core/notices.h"
#include "host/io/plane_pieces.h"
#include "host/core/video_summary.h"
#include "host/io/y4m_format.h"

namespace PellixHost {

Y4MWriter::Y4MWriter(OutputFile& out, const VideoInfo& vi)
    : out_(out), vi_(vi), metadata_(streamMetadata(vi.hostMetadata)) {
    std::string omitted;
    header_ = formatY4MHeader(vi_, metadata_ ? metadata_->headerTags() : std::vector<std::string>(),
                              metadata_ ? metadata_->colour() : ColourTags{}, &omitted);
    if (!omitted.empty())
        notice(out_.name() + ": the YUV4MPEG2 stream header leaves out " + omitted +
               ": with it the header would be longer than the 95 characters FFmpeg's reader takes");
    if (!ffmpegReadsY4MFormat(vi_.format))
        notice(out_.name() + ": FFmpeg's YUV4MPEG2 reader has no " + formatDescription(vi_.format) +
               " and takes such a stream for 8-bit pictures; pellix reads it back as it is");
}

void Y4MWriter::writeFrame(int n, const VideoFrame& frame) {
    frameLine_ = "FRAME";
    if (metadata_) {
        const std::string parameters = metadata_->frameParameters(n);
        if (!parameters.empty()) frameLine_ += " " + parameters;
    }
    frameLine_ += "\n";
    pieces_.clear();
    if (!header_.empty()) pieces_.push_back({header_.data(), header_.size()});
    pieces_.push_back({frameLine_.data(), frameLine_.size()});
    appendPlanePieces(vi_, frame, pieces_);
    out_.write(pieces_.data(), pieces_.size());
    // Cleared only after the write, because pieces_ points into it. Empty means sent; a write that
    // throws leaves it set.
    header_.clear();
}

}  // namespace PellixHost
