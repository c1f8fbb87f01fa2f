// Every registered family of kernels through the per-kernel harness, one test per family.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/kernel_harness.h"

namespace PellixTest {
namespace {

// Runs each registered family as its own gtest case. The family names serve as the test
// parameters; a case then walks the registry again to find the family of its name, hands it to
// checkKernelFamily and prints what was skipped and compared.
std::vector<std::string> familyNames() {
    std::vector<std::string> names;
    for (const KernelFamily& f : kernelFamilies()) names.push_back(f.name);
    return names;
}

class KernelHarness : public testing::TestWithParam<std::string> {};

TEST_P(KernelHarness, EveryEntryGivesThePlainKernelsBytes) {
    for (const KernelFamily& f : kernelFamilies()) {
        if (f.name != GetParam()) continue;
        const HarnessReport report = checkKernelFamily(f, harnessCpuFlags());
        for (const std::string& s : report.skipped) std::printf("skipped: %s %s\n", f.name.c_str(), s.c_str());
        std::printf("%s: %d entries, %d calls compared with the plain kernel\n", f.name.c_str(), report.entries,
                    report.comparisons);
        // A lone entry has nothing to be compared with, so zero comparisons pass only there.
        if (report.comparisons == 0 && report.entries > 1) GTEST_SKIP() << "no entry but the plain one can run here";
    }
}

// gtest evaluates familyNames() during its own initialisation, and names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Families, KernelHarness, testing::ValuesIn(familyNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace PellixTest
