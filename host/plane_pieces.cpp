/*
 * Describes a frame's planes as iovec pieces that point into the frame's own memory, so the frame
 * must outlive their use. Both public functions share append and differ only in the pointer they
 * ask the frame for.
 */
#include "host/plane_pieces.h"

namespace PellixHost {

namespace {

void append(const VideoInfo& vi, const VideoFrame& frame, bool writable, std::vector<iovec>& pieces) {
    for (int p = 0; p < vi.planeCount(); ++p) {
        const size_t width = static_cast<size_t>(vi.planeWidth(p));
        const int height = vi.planeHeight(p), pitch = frame.GetPitch(p);
        auto* base = const_cast<uint8_t*>(writable ? frame.GetWritePtr(p) : frame.GetReadPtr(p));
        // A width of 1440 bytes and a pitch of 1472 over 1080 rows give 1080 pieces of 1440 bytes,
        // which leaves the 32 bytes of padding out of each; with equal values one piece covers the
        // plane.
        if (static_cast<size_t>(pitch) == width) {
            pieces.push_back({base, width * static_cast<size_t>(height)});
            continue;
        }
        for (int y = 0; y < height; ++y) pieces.push_back({base + static_cast<ptrdiff_t>(y) * pitch, width});
    }
}

}  // namespace

void appendPlanePieces(const VideoInfo& vi, const VideoFrame& frame, std::vector<iovec>& pieces) {
    append(vi, frame, false, pieces);
}

void appendWritablePlanePieces(const VideoInfo& vi, const VideoFrame& frame, std::vector<iovec>& pieces) {
    append(vi, frame, true, pieces);
}

size_t piecesBytes(const std::vector<iovec>& pieces) {
    size_t total = 0;
    for (const iovec& v : pieces) total += v.iov_len;
    return total;
}

}  // namespace PellixHost
