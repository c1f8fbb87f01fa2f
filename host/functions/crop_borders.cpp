/*
 * Cuts a rectangle out of a clip's pictures or puts them inside a border. The make functions check
 * the geometry once, when the clip is built, and store the final size in its VideoInfo; GetFrame
 * relies on that and checks nothing again. A cropped frame is a view of the source's planes, while
 * a bordered one is a new frame that is painted and copied into. Border colours are converted to
 * samples at the clip's depth beforehand, so painting only needs three numbers.
 */
#include "host/functions/crop_borders.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/core/environment.h"
#include "host/core/frame.h"
#include "host/core/host_error.h"
#include "host/functions/plane_ops.h"
#include "host/core/sources.h"
#include "host/core/stream_metadata.h"
#include "host/functions/tool_clip.h"

namespace PellixHost {

namespace {

// A position or a size on the luma grid must fall between chroma samples, which cover `step`
// columns or rows of it.
void requireWholeChroma(const char* tool, const std::string& what, int value, int step, const char* unit,
                        const VideoInfo& vi) {
    // With chroma covering 2 columns, column 8 passes and column 7 throws; a step of 1, where
    // chroma is not subsampled, accepts any value.
    if (value % step == 0) return;
    throw HostError(std::string(tool) + ": " + what + " splits the chroma samples of " + planarLayout(vi.format).sampling +
                    ", which are " + std::to_string(step) + " " + unit + " wide: it must be a multiple of " +
                    std::to_string(step));
}

class CropClip : public ToolClip {
public:
    CropClip(const PClip& child, const VideoInfo& vi, int left, int top) : ToolClip(vi, {child}), left_(left), top_(top) {}
    // The rectangle of the clip's frame itself, not a copy.
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        const PVideoFrame in = inputs_[0]->GetFrame(n, env);
        std::vector<PlaneViewFrame::Plane> planes;
        // The offsets are kept in luma samples and shifted for each plane: a left edge of 8 starts
        // at column 4 in a chroma plane of half the width. The checks in makeCrop ensure that the
        // shift drops nothing.
        for (int p = 0; p < vi_.planeCount(); ++p)
            planes.push_back({in, p, left_ >> vi_.widthShift(p), top_ >> vi_.heightShift(p), vi_.planeWidth(p),
                              vi_.planeHeight(p)});
        return PVideoFrame(new PlaneViewFrame(vi_.BitsPerComponent(), planes));
    }

private:
    int left_, top_;
};

class BorderClip : public ToolClip {
public:
    BorderClip(const PClip& child, const VideoInfo& vi, int left, int top, BorderColour colour)
        : ToolClip(vi, {child}), left_(left), top_(top), colour_(colour) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        const PVideoFrame in = inputs_[0]->GetFrame(n, env);
        // `ci` gives the size of the picture inside the border, vi_ the size with the border
        // around it.
        const VideoInfo& ci = inputs_[0]->GetVideoInfo();
        PVideoFrame out = newFrameToFill(env, vi_);
        const int bits = vi_.BitsPerComponent(), bytes = vi_.BytesPerComponent();
        const unsigned values[3] = {colour_.y, colour_.u, colour_.v};
        for (int p = 0; p < vi_.planeCount(); ++p) {
            uint8_t* to = out->GetWritePtr(p);
            const ptrdiff_t pitch = out->GetPitch(p);
            const int width = vi_.planeWidth(p), height = vi_.planeHeight(p);
            const int x = left_ >> vi_.widthShift(p), y = top_ >> vi_.heightShift(p);
            const int w = ci.planeWidth(p), h = ci.planeHeight(p);
            // The top and bottom strips take the full width and the side strips only the h rows
            // between them, so no sample is written twice. For 360 rows with 4 added above and
            // below, the last strip has 368 - 4 - 360 = 4 rows.
            fillRows(to, pitch, static_cast<size_t>(width), y, bits, values[p]);
            fillRows(to + (y + h) * pitch, pitch, static_cast<size_t>(width), height - y - h, bits, values[p]);
            uint8_t* middle = to + y * pitch;
            fillRows(middle, pitch, static_cast<size_t>(x), h, bits, values[p]);
            // fillRows is given widths in samples, but `middle` is a byte pointer, so steps along
            // a row are multiplied by the bytes per sample. Without that, deeper clips would be
            // painted in the wrong columns.
            fillRows(middle + (x + w) * bytes, pitch, static_cast<size_t>(width - x - w), h, bits, values[p]);
            copyRows(middle + x * bytes, pitch, in->GetReadPtr(p), in->GetPitch(p), static_cast<size_t>(ci.rowSize(p)), h);
        }
        return out;
    }

private:
    int left_, top_;
    BorderColour colour_;
};

// Rounds to the nearest sample and keeps it within the depth. The upper limit is really reached:
// pure blue in full-range 8-bit has U = 128 + 0.5 * 255 = 255.5, which rounds to 256 and is
// brought back to 255.
unsigned clampSample(double v, int bits) {
    const double top = (1 << bits) - 1;
    return static_cast<unsigned>(std::clamp(std::floor(v + 0.5), 0.0, top));
}

}  // namespace

PClip makeCrop(const PClip& clip, int left, int top, int width, int height) {
    VideoInfo vi = clip->GetVideoInfo();
    // A width of 0 or less is added to what lies right of `left`: 640 columns with left 8 and
    // width -8 give 640 - 8 - 8 = 624. The sum is 64-bit so that extreme arguments reach the
    // checks below without overflowing.
    const long long w = width > 0 ? width : static_cast<long long>(vi.width) - left + width;
    const long long h = height > 0 ? height : static_cast<long long>(vi.height) - top + height;
    const std::string size = std::to_string(vi.width) + "x" + std::to_string(vi.height);
    if (left < 0 || top < 0)
        throw HostError("Crop: left and top must be 0 or more, not " + std::to_string(left) + " and " + std::to_string(top));
    if (w < 1 || h < 1)
        throw HostError("Crop: nothing is left of the " + size + " picture (" + std::to_string(w) + "x" +
                        std::to_string(h) + " from column " + std::to_string(left) + ", row " + std::to_string(top) + ")");
    if (left + w > vi.width)
        throw HostError("Crop: " + std::to_string(w) + " columns from column " + std::to_string(left) +
                        " go past the right edge of the " + size + " picture");
    if (top + h > vi.height)
        throw HostError("Crop: " + std::to_string(h) + " rows from row " + std::to_string(top) +
                        " go past the bottom edge of the " + size + " picture");
    const PlanarLayout l = planarLayout(vi.format);
    const int sx = 1 << l.chromaShiftX, sy = 1 << l.chromaShiftY;
    // Both edges are tested in each direction, which also makes the new width and height whole
    // numbers of chroma samples. The casts lose nothing, as the far edges were already found to
    // lie inside the picture.
    requireWholeChroma("Crop", "the left edge (column " + std::to_string(left) + ")", left, sx, "columns", vi);
    requireWholeChroma("Crop", "the right edge (column " + std::to_string(left + w) + ")", static_cast<int>(left + w), sx, "columns", vi);
    requireWholeChroma("Crop", "the top edge (row " + std::to_string(top) + ")", top, sy, "rows", vi);
    requireWholeChroma("Crop", "the bottom edge (row " + std::to_string(top + h) + ")", static_cast<int>(top + h), sy, "rows", vi);
    vi.width = static_cast<int>(w);
    vi.height = static_cast<int>(h);
    return PClip(new CropClip(clip, vi, left, top));
}

PClip makeAddBorders(const PClip& clip, int left, int top, int right, int bottom, BorderColour colour) {
    VideoInfo vi = clip->GetVideoInfo();
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        throw HostError("AddBorders: the borders must be 0 or more, not " + std::to_string(left) + ", " +
                        std::to_string(top) + ", " + std::to_string(right) + " and " + std::to_string(bottom));
    const PlanarLayout l = planarLayout(vi.format);
    const int sx = 1 << l.chromaShiftX, sy = 1 << l.chromaShiftY;
    requireWholeChroma("AddBorders", "the left border of " + std::to_string(left) + " columns", left, sx, "columns", vi);
    requireWholeChroma("AddBorders", "the right border of " + std::to_string(right) + " columns", right, sx, "columns", vi);
    requireWholeChroma("AddBorders", "the top border of " + std::to_string(top) + " rows", top, sy, "rows", vi);
    requireWholeChroma("AddBorders", "the bottom border of " + std::to_string(bottom) + " rows", bottom, sy, "rows", vi);
    const long long width = static_cast<long long>(vi.width) + left + right, height = static_cast<long long>(vi.height) + top + bottom;
    // The totals are capped at 1048576 because long can be 32 bits wide. The int casts below
    // depend on this check having thrown for totals too large for a frame.
    checkFrameSize("AddBorders", static_cast<long>(std::min(width, 1LL << 20)), static_cast<long>(std::min(height, 1LL << 20)), vi.format);
    vi.width = static_cast<int>(width);
    vi.height = static_cast<int>(height);
    return PClip(new BorderClip(clip, vi, left, top, colour));
}

BorderColour borderColourOfRgb(unsigned rgb, const VideoInfo& vi) {
    // The clip's matrix; BT.601 when it has none.
    const MatrixWeights w = matrixWeights(colourOf(vi).matrix);
    const double kr = w.kr, kb = w.kb;
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    // The three weights add up to 1, so a grey RGB value gives that same grey as luma and zero for
    // both colour differences. Those are scaled to run from -0.5 to 0.5: for pure blue, luma is kb
    // and pb is (1 - kb) / (2 * (1 - kb)) = 0.5.
    const double luma = kr * r + (1 - kr - kb) * g + kb * b;
    const double pb = (b - luma) / (2 * (1 - kb)), pr = (r - luma) / (2 * (1 - kr));
    const int bits = vi.BitsPerComponent();
    const double scale = 1 << (bits - 8), top = (1 << bits) - 1, middle = 1 << (bits - 1);
    BorderColour c;
    // A range other than Full, an unknown one included, takes the limited branch. White at 10 bits
    // then becomes luma (16 + 219) * 4 = 940 with both chroma samples at 128 * 4 = 512.
    if (vi.range == ColorRange::Full) {
        c = {clampSample(luma * top, bits), clampSample(middle + pb * top, bits), clampSample(middle + pr * top, bits)};
    } else {
        c = {clampSample((16 + 219 * luma) * scale, bits), clampSample((128 + 224 * pb) * scale, bits),
             clampSample((128 + 224 * pr) * scale, bits)};
    }
    return c;
}

BorderColour borderColourOfYuv(unsigned yuv, const VideoInfo& vi) {
    const int shift = vi.BitsPerComponent() - 8;
    // The samples are only shifted to the clip's depth, with no conversion of range or matrix:
    // 0x108080 at 10 bits gives 64, 512, 512.
    return {((yuv >> 16) & 0xFF) << shift, ((yuv >> 8) & 0xFF) << shift, (yuv & 0xFF) << shift};
}

}  // namespace PellixHost
