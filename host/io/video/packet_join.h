// Joining video-file segments packet by packet (see segment_join.h).
#pragma once

#include <string>
#include <vector>

#include "host/io/output_file.h"

namespace PellixHost {

// Copies the video packets of the segments, in order, into one track of the container `path`
// names, written to `out`. Returns the frames written; throws HostError.
long long joinPackets(const std::vector<std::string>& segments, OutputFile& out, const std::string& path);

}  // namespace PellixHost
