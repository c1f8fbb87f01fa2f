// The processor features the host reports to the module through GetCPUFlags.
#pragma once

#include <string>
#include <vector>

namespace PellixHost {

// What CPUID (leaves 1, 7.0 and 0x80000001) and XGETBV report; zero where a leaf is missing or
// the operating system has not enabled XGETBV.
struct CpuidRegisters {
    unsigned leaf1c = 0, leaf1d = 0;  // CPUID 1: ECX, EDX
    unsigned leaf7b = 0, leaf7c = 0;  // CPUID 7.0: EBX, ECX
    unsigned extd = 0;                // CPUID 0x80000001: EDX
    unsigned long long xcr0 = 0;      // the register state the operating system saves
};

// The CPUF_* bits those registers give, the wider register sets only where XCR0 says the
// operating system saves them.
long cpuFlagsFrom(const CpuidRegisters& registers);
// CPUF_* bits of the processor this runs on (0 off x86).
long detectCpuFlags();

// "native" (the detected features), "none" or a comma list of feature names, every one of them
// a feature of `available`: reporting one the processor lacks would let the module run
// instructions that fault. Throws HostError otherwise.
long parseCpuList(const std::string& list, long available);
long parseCpuList(const std::string& list);  // available: detectCpuFlags()

// The names parseCpuList takes, comma-separated, in order ("mmx,isse,sse2,...").
std::string cpuFeatureNames();
// The names of the features in `flags`, comma-separated; "none" for none.
std::string describeCpuFlags(long flags);

// The host's features, in the order of cpuFeatureNames.
struct CpuFeature {
    const char* name;
    long bit;
};
const std::vector<CpuFeature>& cpuFeatures();

}  // namespace PellixHost
