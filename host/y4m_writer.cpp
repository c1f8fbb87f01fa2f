#include "host/y4m_writer.h"

#include "host/y4m_format.h"

namespace PellixHost {

Y4MWriter::Y4MWriter(OutputFile& out, const VideoInfo& vi) : out_(out), vi_(vi) {
    const std::string header = formatY4MHeader(vi_);
    out_.write(header.data(), header.size());
}

void Y4MWriter::writeFrame(const VideoFrame& frame) {
    buffer_.assign("FRAME\n");
    for (int p = 0; p < vi_.planeCount(); ++p) {
        const int w = vi_.planeWidth(p), h = vi_.planeHeight(p);
        const uint8_t* src = frame.GetReadPtr(p);
        for (int y = 0; y < h; ++y)
            buffer_.append(reinterpret_cast<const char*>(src + static_cast<ptrdiff_t>(y) * frame.GetPitch(p)), w);
    }
    out_.write(buffer_.data(), buffer_.size());
}

}  // namespace PellixHost
