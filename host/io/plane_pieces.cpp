/*
 * Describes a frame's planes as iovec lists and keeps the place in such a list when a gathering
 * call finishes only part of it. Both public append functions use one helper and differ only in
 * the pointer it asks the frame for. readPiecesAt repeats preadv and has skipPieceBytes advance
 * the list after each short read.
 */
#include "host/io/plane_pieces.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace PellixHost {

namespace {

void append(const VideoInfo& vi, const VideoFrame& frame, bool writable, std::vector<iovec>& pieces) {
    for (int p = 0; p < vi.planeCount(); ++p) {
        const size_t width = static_cast<size_t>(vi.rowSize(p));
        const int height = vi.planeHeight(p), pitch = frame.GetPitch(p);
        auto* base = const_cast<uint8_t*>(writable ? frame.GetWritePtr(p) : frame.GetReadPtr(p));
        // A width and pitch of 1920 over 1080 rows give one piece of 2073600 bytes; a pitch of
        // 1984 gives 1080 pieces of 1920, so padding is never read or written.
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

void skipPieceBytes(std::vector<iovec>& pieces, size_t& first, size_t bytes) {
    // Empty pieces are passed even with no bytes left, so `first` never rests on one: preadv over
    // empty pieces alone returns 0, which readPiecesAt takes for the end of the file. With pieces
    // of 100 and 50 bytes, skipping 120 finishes the first and leaves 30 bytes of the second.
    while (first < pieces.size() && (bytes > 0 || pieces[first].iov_len == 0)) {
        const size_t take = std::min(bytes, pieces[first].iov_len);
        pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + take;
        pieces[first].iov_len -= take;
        bytes -= take;
        if (pieces[first].iov_len == 0) ++first;
    }
}

ssize_t readPiecesAt(int fd, std::vector<iovec> pieces, uint64_t offset) {
    size_t first = 0, got = 0;
    skipPieceBytes(pieces, first, 0);
    while (first < pieces.size()) {
        // preadv refuses more than IOV_MAX pieces in a call, so a longer list goes in batches.
        const int batch = static_cast<int>(std::min<size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t r = ::preadv(fd, pieces.data() + first, batch, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
        skipPieceBytes(pieces, first, static_cast<size_t>(r));
    }
    return static_cast<ssize_t>(got);
}

}  // namespace PellixHost
