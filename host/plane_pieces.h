// A frame's visible samples as pieces for gathering reads and writes (readv, preadv, writev):
// one piece per plane whose rows follow each other without padding, one per row otherwise.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <vector>

#include "host/plugin_interface.h"

namespace PellixHost {

// Appends the pieces of every plane of vi's format, in plane order, read through GetReadPtr.
void appendPlanePieces(const VideoInfo& vi, const VideoFrame& frame, std::vector<iovec>& pieces);
// The same through GetWritePtr, for reading into a writable frame.
void appendWritablePlanePieces(const VideoInfo& vi, const VideoFrame& frame, std::vector<iovec>& pieces);

// The bytes the pieces cover.
size_t piecesBytes(const std::vector<iovec>& pieces);

}  // namespace PellixHost
