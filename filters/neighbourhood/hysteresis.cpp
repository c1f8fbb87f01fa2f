/*
 * Grows regions by flood fill: from each sample that is nonzero in both the seed and the growth
 * plane, it spreads through the eight neighbours over nonzero growth samples, writing the largest
 * sample value where it reaches and 0 elsewhere. The filter picks a kernel per call and runs it on
 * each plane with that plane's dimensions. All planes share one scratch map, which the kernel
 * clears on entry, so two planes must not run at once on the same filter object.
 */
#include "filters/neighbourhood/hysteresis.h"

#include <cstring>

namespace Pellix {

namespace {
struct Position {
    int32_t x, y;
};
}  // namespace

template <class T>
void hysteresis_c(T* dst, int32_t dstPitch, const T* seed, int32_t seedPitch, const T* growth, int32_t growthPitch,
                  uint8_t* visited, int32_t width, int32_t height, int32_t bits) {
    // Must come before the casts to size_t, where a negative dimension would become a huge memset
    // length.
    if (width <= 0 || height <= 0) return;
    const size_t w = static_cast<size_t>(width);
    const T max = static_cast<T>(sampleMax(bits));
    // The row offset is widened before the multiplication, so that y * pitch cannot overflow 32
    // bits on large planes.
    auto rowOf = [](auto* plane, int32_t pitch, int32_t y) { return advance(plane, static_cast<intptr_t>(y) * pitch); };
    // The growth writes only max, so the zeros of the result come from here. Seed and growth are
    // read afterwards, so dst must not overlap either of them.
    for (int32_t y = 0; y < height; ++y) std::memset(rowOf(dst, dstPitch, y), 0, w * sizeof(T));
    // The map is packed, with a stride of w whatever the planes' pitches, and needs width * height
    // bytes.
    std::memset(visited, 0, w * static_cast<size_t>(height));

    auto growthAt = [&](int32_t x, int32_t y) { return rowOf(growth, growthPitch, y)[x]; };
    auto mark = [&](int32_t x, int32_t y) {
        visited[static_cast<size_t>(y) * w + x] = 255;
        rowOf(dst, dstPitch, y)[x] = max;
    };

    // Pending positions of the region being grown, last in first out. Every position is marked
    // when it is pushed, so the list never holds more than the area and the growth always ends;
    // being a heap list, a region as large as the plane costs memory, not stack.
    std::vector<Position> pending;
    for (int32_t sy = 0; sy < height; ++sy) {
        const T* seedRow = rowOf(seed, seedPitch, sy);
        const T* growthRow = rowOf(growth, growthPitch, sy);
        const uint8_t* visitedRow = visited + static_cast<size_t>(sy) * w;
        for (int32_t sx = 0; sx < width; ++sx) {
            // The row pointer sees marks made by earlier growth, so a seed inside a region already
            // grown starts nothing. A seed over a zero growth sample is dropped.
            if (visitedRow[sx] || !seedRow[sx] || !growthRow[sx]) continue;
            mark(sx, sy);
            pending.push_back({sx, sy});
            while (!pending.empty()) {
                const Position p = pending.back();
                pending.pop_back();
                // The 3x3 neighbourhood is clamped to the plane: with width 5, x = 0 gives columns
                // 0..1 and x = 4 gives 3..4. The centre is scanned too, but is already marked.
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

template void hysteresis_c<uint8_t>(uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t*,
                                    int32_t, int32_t, int32_t);
template void hysteresis_c<uint16_t>(uint16_t*, int32_t, const uint16_t*, int32_t, const uint16_t*, int32_t, uint8_t*,
                                     int32_t, int32_t, int32_t);

namespace {
const HysteresisVariantSet kHysteresisPlain = {0, 0, 0, {&hysteresis_c<uint8_t>}, {&hysteresis_c<uint16_t>}};
const HysteresisVariantSet* const kSets[] = {&kHysteresisPlain,
#if PELLIX_X86
                                             &kHysteresisSse2, &kHysteresisAvx2, &kHysteresisAvx512
#endif
};
}  // namespace

const VariantTable<HysteresisKernels> kHysteresisVariants = variantTable(kSets);

template <class T>
Signature HysteresisFilter<T>::signature() {
    Signature s{clipParam(), clipParam()};
    appendCommonParams(s);
    return s;
}

template <class T>
HysteresisFilter<T>::HysteresisFilter(const ParamValues& params) : PlaneFilter(params) {}

template <class T>
uint8_t* HysteresisFilter<T>::visitedMap() {
    // Allocated on first use from w and h and then kept, so a chroma plane must not have a larger
    // area than that.
    if (!visitedReady) {
        visited.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        visitedReady = true;
    }
    return visited.data();
}

template <class T>
void HysteresisFilter<T>::run(const KernelQuery& q, const Plane& dst, const Plane& seed, const Plane& growth,
                              int32_t width, int32_t height) {
    kernels.select(q)(dst.samples<T>(), dst.pitch, seed.samples<const T>(), seed.pitch, growth.samples<const T>(),
                      growth.pitch, visitedMap(), width, height, bits);
}

template <class T>
void HysteresisFilter<T>::processY(const KernelQuery& q, const Plane& d, const Plane& seed, const Plane& growth,
                                const Plane&) {
    run(q, d, seed, growth, w, h);
}
template <class T>
void HysteresisFilter<T>::processU(const KernelQuery& q, const Plane& d, const Plane& seed, const Plane& growth,
                                const Plane&) {
    run(q, d, seed, growth, wc, hc);
}
template <class T>
void HysteresisFilter<T>::processV(const KernelQuery& q, const Plane& d, const Plane& seed, const Plane& growth,
                                const Plane&) {
    run(q, d, seed, growth, wc, hc);
}

template class HysteresisFilter<uint8_t>;
template class HysteresisFilter<uint16_t>;

}  // namespace Pellix
