/*
 * Builds the random planes, the processor levels and the timing loop that the benchmarks share.
 * Planes come from a seeded mt19937, so a seed gives the same samples on every run.
 * registerThroughput only stores a body for the benchmark library to call later, so whatever the
 * body refers to has to outlive the registering call.
 */
#include "bench_support.h"

#include <cstring>
#include <random>

#include "host/core/cpu_features.h"

namespace PellixBench {

BenchPlane makePlane(uint32_t seed, int levels, int width, int height) {
    BenchPlane p;
    p.width = width;
    p.height = height;
    p.pitch = width;
    p.bytes.resize(static_cast<size_t>(width) * height);
    std::mt19937 rng(seed);
    for (uint8_t& b : p.bytes) {
        uint32_t r = rng() & 0xFF;
        // With 4 levels the remainders 0 to 3 become 0, 85, 170 and 255.
        if (levels > 1) r = (r % levels) * 255 / (levels - 1);
        b = static_cast<uint8_t>(r);
    }
    return p;
}

BenchPlane16 makePlane16(uint32_t seed, int levels) {
    BenchPlane16 p;
    p.pitch = 2 * kWidth;
    p.bytes.resize(static_cast<size_t>(kDeepPlaneBytes));
    const uint32_t max = (1u << kDeepBits) - 1;
    std::mt19937 rng(seed);
    uint16_t* s = p.samples();
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) {
        uint32_t r = rng() & max;
        if (levels > 1) r = (r % levels) * max / (levels - 1);
        s[i] = static_cast<uint16_t>(r);
    }
    return p;
}

const std::vector<BenchLevel>& benchLevels() {
    using namespace Pellix;
    static const std::vector<BenchLevel> levels = [] {
        std::vector<BenchLevel> list = {{"plain", 0}};
        const long runnable = runnableHostFlags(PellixHost::detectCpuFlags());
        long hostFlags = 0;
        for (size_t i = 0; i < kCpuLevelCount; ++i) {
            const CpuLevelInfo& row = kCpuLevels[i];
            if (row.hostBit == 0 || !(runnable & row.hostBit)) continue;
            // Flags pile up from row to row, so a skipped row adds nothing to later levels.
            hostFlags |= row.hostBit;
            list.push_back({row.name, cpuFlagsForHost(hostFlags)});
        }
        return list;
    }();
    return levels;
}

void registerThroughput(const std::string& name, std::function<void()> body, int64_t bytesPerRun) {
    benchmark::RegisterBenchmark(name.c_str(), [body, bytesPerRun](benchmark::State& st) {
        for (auto _ : st) {
            body();
            // Makes the compiler treat memory as read here, so the body's writes are not dropped
            // as dead.
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed(st.iterations() * bytesPerRun);
    })->Unit(benchmark::kMicrosecond);
}

void registerMemcpyBaseline() {
    // Static because the captureless bodies use these planes after this function has returned.
    static BenchPlane src = makePlane(1), dst = makePlane(2);
    registerThroughput("memcpy/1920x1080", [] { std::memcpy(dst.data(), src.data(), src.bytes.size()); },
                       static_cast<int64_t>(src.bytes.size()));
    static BenchPlane16 src16 = makePlane16(1), dst16 = makePlane16(2);
    registerThroughput("memcpy/1920x1080/u16", [] { std::memcpy(dst16.data(), src16.data(), src16.bytes.size()); },
                       kDeepPlaneBytes);
}

}  // namespace PellixBench
