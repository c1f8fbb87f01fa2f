// The processor features the host reports to the module through GetCPUFlags.
#pragma once

#include <string>

namespace PellixHost {

// CPUF_* bits of the processor this runs on, from CPUID (0 off x86).
long detectCpuFlags();
// "native", "none" or a comma list of mmx,isse,sse2,3dnow,3dnowext; throws HostError otherwise.
long parseCpuList(const std::string& list);

}  // namespace PellixHost
