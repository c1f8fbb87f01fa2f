// The per-kernel harness: every entry of a KernelList called directly against entry 0 (the
// plain kernel) on the same random case, and the whole plane buffers compared byte for byte.
// Planes are placed in guarded buffers (mmap with PROT_NONE pages before and after) so that a
// read or write past a plane faults; widths run from 1 to three of the widest vectors plus one,
// with the widths around multiples of 8, 16, 32 and 64 favoured, heights from 1 to 9 and some
// larger, rectangles at odd offsets inside planes with odd pitches, and pitch equal to width.
//
// A family of kernels registers itself from a file in tests/kernels/ with registerKernelFamily:
// how to build its list (a typed KernelList) and how to call one entry on a prepared case.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/kernels.h"

namespace PellixTest {

struct HarnessPlane {
    uint8_t* ptr = nullptr;  // the rectangle's top-left sample
    int32_t pitch = 0;       // in bytes

    template <class T>
    T* as() const { return reinterpret_cast<T*>(ptr); }
};

// One case as a kernel sees it. Sources are only read; every plane's rectangle is width x height.
struct KernelCase {
    HarnessPlane dst;
    HarnessPlane src[3];
    int32_t width = 0, height = 0;
    // Bits per sample: 8 for bytes, 9 to 16 for 16-bit samples (all of them 0 .. 2^bits - 1).
    int32_t bits = 8;
    // The family's own settings for this case (thresholds, modes, ...), to be derived from it the
    // same way for every entry.
    uint32_t seed = 0;
};

// One entry of a family's list as the harness runs it: what choosing it needs, and a call of its
// kernel on a case (returning what the kernel returns, 0 when nothing).
struct HarnessEntry {
    Pellix::KernelTerms terms;
    std::function<uint64_t(const KernelCase& c)> call;
};

struct KernelFamily {
    std::string name;  // letters, digits and '_' (it names a test)
    int sources = 0;   // source planes the kernels read, 0 to 3
    // The list for a case; lists that depend on settings chosen at creation read them from `seed`
    // (the case's seed), the same seed the calls get.
    std::function<std::vector<HarnessEntry>(uint32_t seed)> build;
    // Optional: rewrites the rectangles' contents after the harness filled them (for kernels
    // that expect masks or other particular inputs).
    std::function<void(const KernelCase& c, std::mt19937& rng)> prepare;
    int cases = 300;
    // The depths of 16-bit samples a case is drawn at (each case one of them); empty for bytes.
    std::vector<int> depths;
};

// The depths the 16-bit families are proven at.
inline const std::vector<int> kDeepDepths = {9, 10, 12, 16};

// A family from build(seed), giving a Pellix::KernelList<F>, and call(F kernel, case), giving the
// value to compare (0 when the kernel returns none).
template <class Build, class Call>
KernelFamily kernelFamily(std::string name, int sources, Build build, Call call) {
    KernelFamily f;
    f.name = std::move(name);
    f.sources = sources;
    f.build = [build, call](uint32_t seed) {
        std::vector<HarnessEntry> entries;
        const auto list = build(seed);
        for (const auto& e : list.entries()) {
            const auto kernel = e.function;
            entries.push_back({e, [call, kernel](const KernelCase& c) { return uint64_t(call(kernel, c)); }});
        }
        return entries;
    };
    return f;
}

// Adds a family to the table that the harness test runs; true, so that it can set a static.
bool registerKernelFamily(KernelFamily family);
template <class Build, class Call>
bool registerKernelFamily(std::string name, int sources, Build build, Call call) {
    return registerKernelFamily(kernelFamily(std::move(name), sources, build, call));
}
const std::vector<KernelFamily>& kernelFamilies();

// The CpuFlags whose entries this binary runs: the levels this machine can run, and in the
// emulated AVX-512 build the AVX-512 levels as well.
Pellix::CpuFlags harnessCpuFlags();

struct HarnessReport {
    int entries = 0;                   // entries of the list (the largest list built)
    std::vector<std::string> skipped;  // entries not run: their flags are missing, or no case fitted them
    int comparisons = 0;               // entry calls compared with entry 0
};

// Runs the family's cases; every difference from entry 0 (in the destination buffer, the
// returned value or a source buffer) is a test failure naming the family, the entry, its level
// and flags, and the case. A fault inside a kernel ends the process after printing the same.
HarnessReport checkKernelFamily(const KernelFamily& family, Pellix::CpuFlags available, uint32_t seed = 1);

// A sample setting (a threshold, a fill value) for a case: setting `which` of `seed`, one time in
// three an end of the range (0, 1, max - 1, max), else any sample of 0 .. 2^bits - 1.
int32_t sampleSetting(uint32_t seed, int which, int bits);
// The same for bytes.
int32_t byteSetting(uint32_t seed, int which = 0);

// "entry 2 (level 13, needs avx2)"
std::string describeEntry(const Pellix::KernelTerms& entry, size_t index);

}  // namespace PellixTest
