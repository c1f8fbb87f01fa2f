// Shared pieces of the benchmarks: 1920x1080 planes, and one benchmark per kernel variant of a
// list, each chosen the way the filter chooses it for a processor level.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "framework/kernels.h"

namespace PellixBench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Bytes on a 64-byte boundary, where the rows of a 1920-wide frame start, so that no vector
// width pays for loads split across cache lines that frames would not have.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const CacheLineAllocator&) const { return true; }
    bool operator!=(const CacheLineAllocator&) const { return false; }
};

struct BenchPlane {
    int width = kWidth, height = kHeight, pitch = kWidth;
    std::vector<uint8_t, CacheLineAllocator<uint8_t>> bytes;
    uint8_t* data() { return bytes.data(); }
};

// A plane of random samples (fixed seed); `levels` > 1 gives that many evenly spread values.
BenchPlane makePlane(uint32_t seed, int levels = 0, int width = kWidth, int height = kHeight);

// The 16-bit benchmarks run at this depth, two bytes a sample.
constexpr int kDeepBits = 10;
// A kWidth x kHeight plane of 16-bit samples of kDeepBits bits (pitch 2 * kWidth bytes), random
// or of `levels` evenly spread values from 0 to max; samples() is its first row.
struct BenchPlane16 : BenchPlane {
    uint16_t* samples() { return reinterpret_cast<uint16_t*>(bytes.data()); }
};
BenchPlane16 makePlane16(uint32_t seed, int levels = 0);
constexpr int64_t kDeepPlaneBytes = int64_t(2) * kWidth * kHeight;

struct BenchLevel {
    const char* name;
    Pellix::CpuFlags flags;  // the module's CpuFlags bits
};
// "plain", then each row of the module's table of levels with the ones before it (so "isse" is
// mmx+isse, "avx2" everything up to AVX2), for the levels this machine can run.
const std::vector<BenchLevel>& benchLevels();

// One benchmark named `name` running `body` once per iteration over bytesPerRun bytes.
void registerThroughput(const std::string& name, std::function<void()> body, int64_t bytesPerRun);

// Registers "<name>/<level>" for every level whose selection (for a width x height rectangle)
// picks an entry not already measured. `run(kernel)` executes the chosen kernel once over the
// plane.
template <class F, class Run>
void registerKernelBenchmarks(const std::string& name, const Pellix::KernelList<F>& list, Run run,
                              int64_t bytesPerRun = int64_t(kWidth) * kHeight, int width = kWidth,
                              int height = kHeight) {
    std::vector<F> seen;
    for (const BenchLevel& level : benchLevels()) {
        alignas(64) static const uint8_t alignedProbe[64] = {};
        const F k = list.select(Pellix::makeQuery(level.flags, width, height, alignedProbe, width));
        if (!k) continue;
        bool measured = false;
        for (F s : seen) measured |= s == k;
        if (measured) continue;
        seen.push_back(k);
        registerThroughput(name + "/" + level.name, [run, k] { run(k); }, bytesPerRun);
    }
}

// memcpy of one kWidth x kHeight plane, "memcpy/1920x1080", the reference for memory speed; and
// of a 16-bit plane (twice the bytes), "memcpy/1920x1080/u16", the reference of the 16-bit kernels.
void registerMemcpyBaseline();

}  // namespace PellixBench
