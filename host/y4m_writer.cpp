#include "host/y4m_writer.h"

#include "host/plane_pieces.h"
#include "host/y4m_format.h"

namespace PellixHost {

Y4MWriter::Y4MWriter(OutputFile& out, const VideoInfo& vi) : out_(out), vi_(vi), header_(formatY4MHeader(vi)) {}

void Y4MWriter::writeFrame(const VideoFrame& frame) {
    static const char kFrameLine[] = "FRAME\n";
    pieces_.clear();
    if (!header_.empty()) pieces_.push_back({header_.data(), header_.size()});
    pieces_.push_back({const_cast<char*>(kFrameLine), sizeof kFrameLine - 1});
    appendPlanePieces(vi_, frame, pieces_);
    out_.write(pieces_.data(), pieces_.size());
    header_.clear();
}

}  // namespace PellixHost
