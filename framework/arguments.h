// The parsed arguments of one filter creation.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/kernels.h"
#include "framework/params.h"
#include "interface/plugin_interface.h"

namespace Pellix {

struct ParamValues {
    std::vector<std::pair<ParamValue, std::string>> values;  // filter-specific, in signature order
    ParamValue Y, U, V;
    ParamValue offX, offY, w, h;
    ParamValue cpuFlags;  // Int, given: the CpuFlags computed from the six switches
    int32_t clipWidth = -1;
    int32_t clipHeight = -1;
    ColorFormat clipFormat = ColorFormat::YV12;  // the first clip's: it sets the planes and the subsampling
    int32_t bits = 8;  // the first clip's bits per sample (8 to 16 for the formats a filter takes)

    // The filter-specific value with exactly this name; a None value when there is none.
    ParamValue get(const std::string& name) const;
};

// Switch values in the order mmx, isse, sse2, sse3, d3now, d3now2. Each level of kCpuLevels is
// in when its switch is on and the host reports its feature (sse3 is taken as given); the
// levels beyond SSE2 are allowed by the sse2 switch.
CpuFlags computeCpuFlags(const bool switches[kCpuSwitchCount], IScriptEnvironment* env);

ParamValues parseArguments(const AVSValue& args, const Signature& signature, IScriptEnvironment* env);

}  // namespace Pellix
