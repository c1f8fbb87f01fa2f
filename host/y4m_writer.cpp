/*
 * Sends each frame as one gathered write of its frame line and planes, with the stream header,
 * built at construction, in front of the first.
 */
#include "host/y4m_writer.h"

#include "host/plane_pieces.h"
#include "host/y4m_format.h"

namespace PellixHost {

Y4MWriter::Y4MWriter(OutputFile& out, const VideoInfo& vi)
    : out_(out), vi_(vi), metadata_(streamMetadata(vi.hostMetadata)) {
    header_ = formatY4MHeader(vi_, metadata_ ? metadata_->headerTags() : std::vector<std::string>());
}

void Y4MWriter::writeFrame(int n, const VideoFrame& frame) {
    frameLine_ = "FRAME";
    if (metadata_) {
        const std::string parameters = metadata_->frameParameters(n);
        if (!parameters.empty()) frameLine_ += " " + parameters;
    }
    frameLine_ += "\n";
    // The pieces point into header_ and frameLine_, so both stay unchanged until the write
    // returns; an empty header_ then marks it as sent.
    pieces_.clear();
    if (!header_.empty()) pieces_.push_back({header_.data(), header_.size()});
    pieces_.push_back({frameLine_.data(), frameLine_.size()});
    appendPlanePieces(vi_, frame, pieces_);
    out_.write(pieces_.data(), pieces_.size());
    header_.clear();
}

}  // namespace PellixHost
