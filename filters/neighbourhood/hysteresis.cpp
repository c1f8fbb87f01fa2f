#include "filters/neighbourhood/hysteresis.h"

#include <cstring>

namespace Pellix {

namespace {
struct Position {
    int32_t x, y;
};
}  // namespace

void hysteresis_c(uint8_t* dst, int32_t dstPitch, const uint8_t* seed, int32_t seedPitch, const uint8_t* growth,
                  int32_t growthPitch, uint8_t* visited, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    const size_t w = static_cast<size_t>(width);
    for (int32_t y = 0; y < height; ++y) std::memset(dst + static_cast<intptr_t>(y) * dstPitch, 0, w);
    std::memset(visited, 0, w * static_cast<size_t>(height));

    auto growthAt = [&](int32_t x, int32_t y) { return growth[static_cast<intptr_t>(y) * growthPitch + x]; };
    auto mark = [&](int32_t x, int32_t y) {
        visited[static_cast<size_t>(y) * w + x] = 255;
        dst[static_cast<intptr_t>(y) * dstPitch + x] = 255;
    };

    // Pending positions of the region being grown, last in first out. Every position is marked
    // when it is pushed, so the list never holds more than the area and the growth always ends;
    // being a heap list, a region as large as the plane costs memory, not stack.
    std::vector<Position> pending;
    for (int32_t sy = 0; sy < height; ++sy) {
        const uint8_t* seedRow = seed + static_cast<intptr_t>(sy) * seedPitch;
        const uint8_t* growthRow = growth + static_cast<intptr_t>(sy) * growthPitch;
        const uint8_t* visitedRow = visited + static_cast<size_t>(sy) * w;
        for (int32_t sx = 0; sx < width; ++sx) {
            if (visitedRow[sx] || !seedRow[sx] || !growthRow[sx]) continue;
            mark(sx, sy);
            pending.push_back({sx, sy});
            while (!pending.empty()) {
                const Position p = pending.back();
                pending.pop_back();
                const int32_t x0 = p.x > 0 ? p.x - 1 : 0, x1 = p.x < width - 1 ? p.x + 1 : p.x;
                const int32_t y0 = p.y > 0 ? p.y - 1 : 0, y1 = p.y < height - 1 ? p.y + 1 : p.y;
                for (int32_t y = y0; y <= y1; ++y)
                    for (int32_t x = x0; x <= x1; ++x)
                        if (!visited[static_cast<size_t>(y) * w + x] && growthAt(x, y)) {
                            mark(x, y);
                            pending.push_back({x, y});
                        }
            }
        }
    }
}

namespace {
const HysteresisVariantSet kHysteresisPlain = {0, 0, 0, {&hysteresis_c}, {}};
const HysteresisVariantSet* const kSets[] = {&kHysteresisPlain,
#if PELLIX_X86
                                             &kHysteresisSse2, &kHysteresisAvx2, &kHysteresisAvx512
#endif
};
}  // namespace

const VariantTable<HysteresisKernels> kHysteresisVariants = variantTable(kSets);

Signature HysteresisFilter::signature() {
    Signature s{clipParam(), clipParam()};
    appendCommonParams(s);
    return s;
}

HysteresisFilter::HysteresisFilter(const ParamValues& params) : PlaneFilter(params) {}

uint8_t* HysteresisFilter::visitedMap() {
    if (!visitedReady) {
        visited.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        visitedReady = true;
    }
    return visited.data();
}

void HysteresisFilter::run(const KernelQuery& q, const Plane& dst, const Plane& seed, const Plane& growth,
                           int32_t width, int32_t height) {
    kernels.select(q)(dst.ptr, dst.pitch, seed.ptr, seed.pitch, growth.ptr, growth.pitch, visitedMap(), width,
                      height);
}

void HysteresisFilter::processY(const KernelQuery& q, const Plane& d, const Plane& seed, const Plane& growth,
                                const Plane&) {
    run(q, d, seed, growth, w, h);
}
void HysteresisFilter::processU(const KernelQuery& q, const Plane& d, const Plane& seed, const Plane& growth,
                                const Plane&) {
    run(q, d, seed, growth, wc, hc);
}
void HysteresisFilter::processV(const KernelQuery& q, const Plane& d, const Plane& seed, const Plane& growth,
                                const Plane&) {
    run(q, d, seed, growth, wc, hc);
}

}  // namespace Pellix
