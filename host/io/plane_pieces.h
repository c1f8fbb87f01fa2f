// A frame's visible samples as pieces for gathering reads and writes (readv, preadv, writev):
// one piece per plane whose rows follow each other without padding, one per row otherwise.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <vector>

#include "interface/plugin_interface.h"

namespace PellixHost {

// Appends the pieces of every plane of vi's format, in plane order, read through GetReadPtr.
void appendPlanePieces(const VideoInfo& vi, const VideoFrame& frame, std::vector<iovec>& pieces);
// The same through GetWritePtr, for reading into a writable frame.
void appendWritablePlanePieces(const VideoInfo& vi, const VideoFrame& frame, std::vector<iovec>& pieces);

// The bytes the pieces cover.
size_t piecesBytes(const std::vector<iovec>& pieces);

// Moves past `bytes` done by a gathering call that stopped part-way: `first` becomes the first
// piece not yet finished, and that piece starts where the call stopped.
void skipPieceBytes(std::vector<iovec>& pieces, size_t& first, size_t bytes);

// Fills the pieces from fd at `offset` (preadv, in as many calls as it takes). Returns the bytes
// read, fewer at the end of the file; -1 with errno on a failure.
ssize_t readPiecesAt(int fd, std::vector<iovec> pieces, uint64_t offset);

}  // namespace PellixHost
