#include "filters/expr/expr_kernels.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

#include "framework/scratch.h"

namespace Pellix {

namespace {

// Column offsets reach kExprMaxOffset samples past a piece on each side.
constexpr int32_t kPad = kExprMaxOffset;
constexpr int32_t kWindowSamples = kPad + kExprBlock + kPad;

size_t roundUp64(size_t n) { return (n + 63) / 64 * 64; }

}  // namespace

void runExprPlane(ExprRowKernel kernel, const ExprProgram& program, uint8_t* dst, int32_t dstPitch,
                  const ExprInputs& inputs, int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t frame) {
    if (width <= 0 || height <= 0) return;
    const int32_t bps = program.bytesPerSample();
    const int32_t W = inputs.planeWidth, H = inputs.planeHeight;
    const size_t streamCount = program.streams.size();

    // The scratch: the streams' pointers for one call, a window of each stream's row for the
    // pieces that go through copies, the output of such a piece, then the kernel's own.
    const size_t pointerBytes = roundUp64(std::max<size_t>(streamCount, 1) * 2 * sizeof(const uint8_t*));
    const size_t windowBytes = roundUp64(static_cast<size_t>(kWindowSamples) * bps);
    const size_t outBytes = roundUp64(static_cast<size_t>(kExprBlock) * bps);
    uint8_t* scratch = threadScratch(pointerBytes + streamCount * windowBytes + outBytes + exprScratchBytes(program));
    const uint8_t** rows = reinterpret_cast<const uint8_t**>(scratch);
    const uint8_t** call = rows + streamCount;
    uint8_t* windows = scratch + pointerBytes;
    uint8_t* out = windows + streamCount * windowBytes;

    ExprRowArgs args;
    args.streams = call;
    args.scratch = out + outBytes;
    args.program = &program;
    const double runtime[kExprRuntimeValues] = {static_cast<double>(frame), static_cast<double>(W),
                                                static_cast<double>(H)};
    for (int v = 0; v < kExprRuntimeValues; ++v) std::fill(std::begin(args.runtime[v]), std::end(args.runtime[v]), runtime[v]);

    // Columns whose reads all fall inside the plane go to the kernel in place; the others, and
    // the last piece narrower than a block, go through windows whose samples outside the plane
    // repeat its edge.
    const int32_t end = x0 + width;
    const int32_t directStart = std::max(x0, -program.minDx);
    const int32_t directEnd = std::min(end, W - program.maxDx);

    auto setColumn = [&](int32_t c) {
        for (int j = 0; j < 32; ++j) args.xBase[j] = static_cast<double>(c + j);
    };
    auto sampleCopy = [bps](uint8_t* to, const uint8_t* row, int32_t from) {
        std::memcpy(to, row + static_cast<size_t>(from) * bps, bps);
    };

    for (int32_t r = y0; r < y0 + height; ++r) {
        for (size_t s = 0; s < streamCount; ++s) {
            const ExprStream& st = program.streams[s];
            const int32_t row = std::clamp(r + st.dy, 0, H - 1);
            rows[s] = inputs.planes[st.clip] + static_cast<intptr_t>(row) * inputs.pitches[st.clip];
        }
        std::fill(std::begin(args.y), std::end(args.y), static_cast<double>(r));
        uint8_t* dstRow = dst + static_cast<intptr_t>(r) * dstPitch;

        for (int32_t c = x0; c < end;) {
            if (c >= directStart && c + kExprBlock <= directEnd) {
                const int32_t n = (directEnd - c) / kExprBlock * kExprBlock;
                for (size_t s = 0; s < streamCount; ++s) call[s] = rows[s] + static_cast<intptr_t>(c) * bps;
                args.dst = dstRow + static_cast<intptr_t>(c) * bps;
                args.count = n;
                setColumn(c);
                kernel(&args);
                c += n;
                continue;
            }
            int32_t n = std::min(kExprBlock, end - c);
            if (c < directStart) n = std::min(n, directStart - c);
            for (size_t s = 0; s < streamCount; ++s) {
                uint8_t* window = windows + s * windowBytes;
                for (int32_t j = 0; j < kWindowSamples; ++j)
                    sampleCopy(window + static_cast<size_t>(j) * bps, rows[s], std::clamp(c - kPad + j, 0, W - 1));
                call[s] = window + static_cast<size_t>(kPad) * bps;
            }
            args.dst = out;
            args.count = kExprBlock;
            setColumn(c);
            kernel(&args);
            std::memcpy(dstRow + static_cast<intptr_t>(c) * bps, out, static_cast<size_t>(n) * bps);
            c += n;
        }
    }
}

CpuFlag exprIsaFlag(ExprIsa isa) {
    switch (isa) {
        case ExprIsa::Sse2: return CpuSSE2;
        case ExprIsa::Sse41: return CpuSSE41;
        case ExprIsa::Avx2: return CpuAVX2;
        case ExprIsa::Avx512: return CpuAVX512;
    }
    return CpuSSE2;
}

namespace {

// Compiled code by program and instruction set, most recently used first. Creation is the only
// time the cache is used; the lock makes creation on several threads at once safe. Instances
// hold their code, so what falls out of the cache lives on while they do.
constexpr size_t kMaxKept = 64;
struct Kept {
    std::string key;
    ExprIsa isa;
    bool integers;
    std::shared_ptr<const CompiledExpr> code;
};
std::mutex cacheLock;
std::list<Kept> cache;

}  // namespace

std::shared_ptr<const CompiledExpr> cachedExpr(const ExprProgram& program, ExprIsa isa, bool integers) {
    if (!exprCompilerBuilt()) return nullptr;
    const std::string key = program.key();
    std::lock_guard<std::mutex> guard(cacheLock);
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->isa == isa && it->integers == integers && it->key == key) {
            cache.splice(cache.begin(), cache, it);
            return it->code;
        }
    std::shared_ptr<const CompiledExpr> code = compileExpr(program, isa, nullptr, integers);
    cache.push_front(Kept{key, isa, integers, code});
    if (cache.size() > kMaxKept) cache.pop_back();
    return code;
}

void addExprKernels(KernelList<ExprRowKernel>& list, const ExprProgram& program, CpuFlags flags, bool all,
                    std::vector<std::shared_ptr<const CompiledExpr>>& keep) {
    list.add(&exprRowPlain, 0, 0);
    for (auto it = std::rbegin(kExprIsas); it != std::rend(kExprIsas); ++it) {
        const CpuFlag flag = exprIsaFlag(*it);
        if (!(flags & flag)) continue;
        std::shared_ptr<const CompiledExpr> code = cachedExpr(program, *it);
        if (code) {
            keep.push_back(code);
            list.add(code->kernel(), cpuLevel(flag), flag);
        }
        if (!all) break;
        // The doubles' form too where integers serve, so that both are proven.
        if (code && code->onIntegers()) {
            std::shared_ptr<const CompiledExpr> doubles = cachedExpr(program, *it, false);
            if (doubles) {
                keep.push_back(doubles);
                list.add(doubles->kernel(), cpuLevel(flag), flag);
            }
        }
    }
}

}  // namespace Pellix
