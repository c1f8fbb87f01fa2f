/*
 * Works out which rectangle of each plane a filter touches and carries out the plane modes on it.
 * The constructor resolves the area once and loads the fill and copy kernels for the clip's depth.
 * processFrame then goes plane by plane, filling or copying by itself and handing only planes in
 * Process mode to processY, processU or processV.
 */
#include "framework/plane_filter.h"

#include "framework/copy_fill.h"
#include "framework/simd.h"

namespace Pellix {

ProcessArea resolveArea(int32_t offX, int32_t offY, int32_t w, int32_t h, int32_t clipWidth, int32_t clipHeight,
                        int32_t shiftX, int32_t shiftY) {
    ProcessArea a;
    // An offset outside the clip falls back to 0, but one equal to the clip size is kept and
    // leaves an empty area. In a clip 100 wide, offX 20 and w 200 give w 100 here and 80 after the
    // cut below.
    a.offX = (offX < 0 || offX > clipWidth) ? 0 : offX;
    a.offY = (offY < 0 || offY > clipHeight) ? 0 : offY;
    a.w = (w > clipWidth || w < 0) ? clipWidth : w;
    a.h = (h > clipHeight || h < 0) ? clipHeight : h;
    // Offsets and sizes are bounded separately above; cut what still reaches past the edge.
    if (a.w > clipWidth - a.offX) a.w = clipWidth - a.offX;
    if (a.h > clipHeight - a.offY) a.h = clipHeight - a.offY;
    // All values are non-negative here, so the shifts are the divisions they stand for.
    a.wc = ((a.w + a.offX) >> shiftX) - (a.offX >> shiftX);
    // The chroma size is the distance between the shifted edges, not the shifted size: offY 3 and
    // h 5 at shift 1 give 4 - 1 = 3 rows, where 5 >> 1 would give 2.
    a.hc = ((a.h + a.offY) >> shiftY) - (a.offY >> shiftY);
    a.offXc = a.offX >> shiftX;
    a.offYc = a.offY >> shiftY;
    return a;
}

PlaneFilter::PlaneFilter(const ParamValues& p)
    : cpuFlags(p.cpuFlags.intValue), modeY(p.Y.mode), modeU(p.U.mode), modeV(p.V.mode),
      clipWidth(p.clipWidth), clipHeight(p.clipHeight), bits(p.bits) {
    // An unknown format is refused before any frame is made; until then it counts as 4:2:0.
    const PlanarLayout given = planarLayout(p.clipFormat);
    const PlanarLayout layout = given.planes > 0 ? given : planarLayout(ColorFormat::YV12);
    planes = layout.planes;
    // Negative clip sizes go in as 0 so that the results of resolveArea stay non-negative.
    ProcessArea a = resolveArea(p.offX.intValue, p.offY.intValue, p.w.intValue, p.h.intValue,
                                clipWidth < 0 ? 0 : clipWidth, clipHeight < 0 ? 0 : clipHeight, layout.chromaShiftX,
                                layout.chromaShiftY);
    offX = a.offX; offY = a.offY; w = a.w; h = a.h;
    offXc = a.offXc; offYc = a.offYc; wc = a.wc; hc = a.hc;
    // Only the lists of the clip's depth are filled, so processFrame must choose by the same bits
    // > 8 test: select on an empty list returns null.
    if (bits > 8) {
        fillKernels16 = fillKernelsOf<uint16_t>();
        copyKernels16 = copyKernelsOf<uint16_t>();
    } else {
        fillKernels = fillKernelsOf<uint8_t>();
        copyKernels = copyKernelsOf<uint8_t>();
    }
}

void PlaneFilter::processFrame(const FramePlanes& dst, const FramePlanes& src1, const FramePlanes& src2,
                               const FramePlanes& src3) {
    for (int p = 0; p < planes; ++p) {
        const bool luma = p == 0;
        const int32_t x = luma ? offX : offXc, y = luma ? offY : offYc;
        const int32_t width = luma ? w : wc, height = luma ? h : hc;
        const PlaneMode mode = p == 0 ? modeY : p == 1 ? modeU : modeV;
        const int32_t bytes = bits > 8 ? 2 : 1;
        const Plane d = dst[p].offset(x, y, bytes);
        const Plane s1 = src1[p].offset(x, y, bytes), s2 = src2[p].offset(x, y, bytes);
        const Plane s3 = src3[p].offset(x, y, bytes);
        // Built anew for each plane and frame, because the usable kernel depends on the shifted
        // pointer, the pitch and the plane's own size.
        const KernelQuery q = makeQuery(cpuFlags, width, height, d.ptr, d.pitch);
        switch (mode.code) {
            case PlaneMode::Leave: break;
            case PlaneMode::Fill:
                if (bits > 8) fillKernels16.select(q)(d.samples<uint16_t>(), d.pitch, width, height, mode.fill);
                else fillKernels.select(q)(d.ptr, d.pitch, width, height, mode.fill);
                break;
            case PlaneMode::CopyFirst:
            case PlaneMode::CopySecond: {
                const Plane& s = mode.code == PlaneMode::CopyFirst ? s1 : s2;
                // Creation refuses a copy from a source the filter does not have.
                if (!s.ptr) break;
                if (bits > 8)
                    copyKernels16.select(q)(d.samples<uint16_t>(), d.pitch, s.samples<uint16_t>(), s.pitch, width,
                                            height);
                else copyKernels.select(q)(d.ptr, d.pitch, s.ptr, s.pitch, width, height);
                break;
            }
            case PlaneMode::Process:
                if (p == 0) processY(q, d, s1, s2, s3);
                else if (p == 1) processU(q, d, s1, s2, s3);
                else processV(q, d, s1, s2, s3);
                break;
            default: break;
        }
    }
    // MMX registers overlap the x87 stack, so the state is cleared after the last plane, before
    // later floating-point code can run.
    clearMmxState();
}

}  // namespace Pellix
