// The value of a script as one JSON object, for programs that drive the runner (pellix-farm
// splits a clip into frame ranges from it).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/core/file_identity.h"
#include "interface/plugin_interface.h"

namespace PellixHost {

// {"type": "clip", "width": 640, ..., "frames": 50 (null for a stream until it ends), ...},
// {"type": "string", "value": "..."}, and likewise "int", "float" and "bool". `inputs` are the
// files the run reads (the script included), listed under "inputs" with their device and inode,
// so that a caller can tell whether a file it is about to replace is one of them.
std::string valueAsJson(const AVSValue& v, const std::vector<std::pair<FileIdentity, std::string>>& inputs);

// The text as a JSON string, quotes included; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

}  // namespace PellixHost
