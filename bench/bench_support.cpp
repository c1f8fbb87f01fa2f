#include "bench_support.h"

#include <cstring>
#include <random>

#include "host/cpu_features.h"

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
        if (levels > 1) r = (r % levels) * 255 / (levels - 1);
        b = static_cast<uint8_t>(r);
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
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed(st.iterations() * bytesPerRun);
    })->Unit(benchmark::kMicrosecond);
}

void registerMemcpyBaseline() {
    benchmark::RegisterBenchmark("memcpy/1920x1080", [](benchmark::State& st) {
        static BenchPlane src = makePlane(1), dst = makePlane(2);
        for (auto _ : st) {
            std::memcpy(dst.data(), src.data(), src.bytes.size());
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(src.bytes.size()));
    })->Unit(benchmark::kMicrosecond);
}

}  // namespace PellixBench
