// The base of every filter's processing object: plane modes, the processing rectangle, the
// kernel lists, and the per-frame dispatch of the three planes.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/arguments.h"
#include "framework/kernels.h"
#include "framework/params.h"

namespace Pellix {

struct Plane {
    uint8_t* ptr = nullptr;  // the rectangle's top-left sample (sources are only read)
    int32_t pitch = 0;       // in bytes, at every depth

    // The plane from sample x of row y on, for samples of `sampleBytes` bytes.
    Plane offset(int32_t x, int32_t y, int32_t sampleBytes = 1) const {
        return ptr ? Plane{ptr + static_cast<intptr_t>(y) * pitch + static_cast<intptr_t>(x) * sampleBytes, pitch}
                   : Plane{};
    }
    // The samples as the kernels of their type take them.
    template <class T>
    T* samples() const {
        static_assert(kIsSample<std::remove_const_t<T>>);
        return reinterpret_cast<T*>(ptr);
    }
};

struct FramePlanes {
    Plane planes[3];  // Y, U, V at their origins
    const Plane& operator[](int i) const { return planes[i]; }
    Plane& operator[](int i) { return planes[i]; }
};

struct ProcessArea {
    int32_t offX = 0, offY = 0, w = 0, h = 0;
    int32_t offXc = 0, offYc = 0, wc = 0, hc = 0;
};

// The luma rectangle after clamping to a clip of the given size, and the chroma one derived
// from it through the chroma subsampling (shifts of 1, 1 for 4:2:0): the chroma rectangle holds
// the chroma samples from offX >> shiftX up to, not including, (offX + w) >> shiftX, and likewise
// for rows. A rectangle reaching past the right or bottom edge is cut at that edge.
ProcessArea resolveArea(int32_t offX, int32_t offY, int32_t w, int32_t h, int32_t clipWidth, int32_t clipHeight,
                        int32_t shiftX, int32_t shiftY);

template <class T>
using FillKernel = void (*)(T* dst, int32_t pitch, int32_t width, int32_t height, int32_t value);
template <class T>
using CopyKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height);

class PlaneFilter {
public:
    explicit PlaneFilter(const ParamValues& params);
    virtual ~PlaneFilter() = default;
    PlaneFilter(const PlaneFilter&) = delete;
    PlaneFilter& operator=(const PlaneFilter&) = delete;

    // Fills, copies, leaves or processes Y, U and V in that order (luma alone on a grey clip),
    // then clears the MMX state.
    void processFrame(const FramePlanes& dst, const FramePlanes& src1, const FramePlanes& src2,
                      const FramePlanes& src3);

    const std::string& errorText() const { return error; }
    // Bits per sample of the clip (8 to 16), and the largest sample.
    int32_t sampleBits() const { return bits; }
    int32_t maxSample() const { return sampleMax(bits); }
    PlaneMode& planeMode(int plane) { return plane == 0 ? modeY : plane == 1 ? modeU : modeV; }
    // The planes of the clip's format: 1 for grey, whose U and V modes are accepted and ignored.
    int32_t planeCount() const { return planes; }
    ProcessArea area() const { return {offX, offY, w, h, offXc, offYc, wc, hc}; }
    CpuFlags instanceCpuFlags() const { return cpuFlags; }

protected:
    // A processed plane: each filter picks its kernel from its own lists with `query`, formed for
    // this plane's rectangle and destination. A filter whose lists stayed empty has set `error`,
    // and is never asked for a frame.
    virtual void processY(const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                          const Plane& src3) = 0;
    virtual void processU(const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                          const Plane& src3) = 0;
    virtual void processV(const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                          const Plane& src3) = 0;

    CpuFlags cpuFlags = 0;
    PlaneMode modeY, modeU, modeV;
    int32_t offX = 0, offY = 0, offXc = 0, offYc = 0, w = 0, h = 0, wc = 0, hc = 0;
    int32_t clipWidth = 0, clipHeight = 0;
    int32_t planes = 3;
    int32_t bits = 8;
    std::string error;
    // The plane base's own routines, for bytes and for 16-bit samples.
    KernelList<FillKernel<uint8_t>> fillKernels;
    KernelList<CopyKernel<uint8_t>> copyKernels;
    KernelList<FillKernel<uint16_t>> fillKernels16;
    KernelList<CopyKernel<uint16_t>> copyKernels16;
};

}  // namespace Pellix

namespace Pellix {

// Most filters treat the three planes alike but for the rectangle and a per-plane setting; they
// implement processPlane, which receives the plane index (0 Y, 1 U, 2 V) and its rectangle size.
class PerPlaneFilter : public PlaneFilter {
public:
    using PlaneFilter::PlaneFilter;

protected:
    virtual void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1,
                              const Plane& src2, const Plane& src3, int32_t width, int32_t height) = 0;

    void processY(const KernelQuery& q, const Plane& d, const Plane& s1, const Plane& s2, const Plane& s3) override {
        processPlane(0, q, d, s1, s2, s3, w, h);
    }
    void processU(const KernelQuery& q, const Plane& d, const Plane& s1, const Plane& s2, const Plane& s3) override {
        processPlane(1, q, d, s1, s2, s3, wc, hc);
    }
    void processV(const KernelQuery& q, const Plane& d, const Plane& s1, const Plane& s2, const Plane& s3) override {
        processPlane(2, q, d, s1, s2, s3, wc, hc);
    }
};

}  // namespace Pellix
