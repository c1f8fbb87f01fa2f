// The processor features the host reports to the module through GetCPUFlags.
#pragma once

#include <string>

namespace PellixHost {

// CPUF_* bits of the processor this runs on, from CPUID, with the wider register sets only when
// XGETBV says the operating system saves them (0 off x86).
long detectCpuFlags();
// "native", "none" or a comma list of feature names; throws HostError otherwise.
long parseCpuList(const std::string& list);
// The names parseCpuList takes, comma-separated, in order ("mmx,isse,sse2,...").
std::string cpuFeatureNames();
// The names of the features in `flags`, comma-separated; "none" for none.
std::string describeCpuFlags(long flags);

}  // namespace PellixHost
