#include "host/functions/test_clip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/host_error.h"
#include "host/core/sources.h"

namespace PellixHost {

namespace {

uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

constexpr int kNoiseSize = 4096;

// One plane being drawn: shapes are given in luma coordinates and scaled for chroma by the
// subsampling, sx across and sy down (1 for luma). Values are given at 8 bits and drawn at the
// plane's depth, `shift` bits more (gradients and noise use the finer steps the depth has);
// at 8 bits the picture is what it always was.
template <class Sample>
struct Canvas {
    uint8_t* data;
    int pitch, width, height, sx, sy, shift;
    const int* noise;
    uint32_t seed;

    Sample* row(int y) const { return reinterpret_cast<Sample*>(data + static_cast<ptrdiff_t>(y) * pitch); }
    int noiseAt(int x, int y) const { return noise[(x + mix(seed ^ static_cast<uint32_t>(y))) & (kNoiseSize - 1)]; }
    int deep(int v) const { return v * (1 << shift); }
    Sample clamp(int v) const {
        const int max = (256 << shift) - 1;
        return static_cast<Sample>(v < 0 ? 0 : v > max ? max : v);
    }

    // Gradient background: a + bx * x / width + by * y / height, with noise.
    void gradient(int a, int bx, int by) const {
        std::vector<int> column(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) column[x] = deep(a) + deep(bx) * x / width;
        for (int y = 0; y < height; ++y) {
            Sample* r = row(y);
            const int base = deep(by) * y / height;
            const uint32_t off = mix(seed ^ static_cast<uint32_t>(y));
            for (int x = 0; x < width; ++x) r[x] = clamp(column[x] + base + noise[(x + off) & (kNoiseSize - 1)]);
        }
    }

    void rect(int x0, int y0, int x1, int y1, int value) const {
        x0 = std::max(0, x0 / sx); y0 = std::max(0, y0 / sy);
        x1 = std::min(width, x1 / sx); y1 = std::min(height, y1 / sy);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) row(y)[x] = clamp(deep(value) + noiseAt(x, y));
    }

    // A checkerboard of cells `cell` pixels wide between two values.
    void checkers(int x0, int y0, int x1, int y1, int cell, int a, int b) const {
        x0 = std::max(0, x0 / sx); y0 = std::max(0, y0 / sy);
        x1 = std::min(width, x1 / sx); y1 = std::min(height, y1 / sy);
        const int cellX = std::max(1, cell / sx), cellY = std::max(1, cell / sy);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                row(y)[x] = static_cast<Sample>(deep((((x - x0) / cellX + (y - y0) / cellY) & 1) ? a : b));
    }

    // A disc, or a ring when inner > 0, with a one-sample soft edge. Distances are measured in
    // samples of the finer direction, so a plane subsampled more across draws it narrower.
    void disc(int cx, int cy, int radius, int inner, int value) const {
        const int m = std::min(sx, sy), kx = sx / m, ky = sy / m;
        cx /= sx; cy /= sy; radius /= m; inner /= m;
        const int rx = radius / kx, ry = radius / ky;
        const long r2 = static_cast<long>(radius) * radius, i2 = static_cast<long>(inner) * inner;
        for (int y = std::max(0, cy - ry - 1); y < std::min(height, cy + ry + 2); ++y)
            for (int x = std::max(0, cx - rx - 1); x < std::min(width, cx + rx + 2); ++x) {
                const long dx = static_cast<long>(x - cx) * kx, dy = static_cast<long>(y - cy) * ky;
                const long d2 = dx * dx + dy * dy;
                if (d2 > r2 + radius || (inner > 0 && d2 < i2 - inner)) continue;
                Sample& p = row(y)[x];
                const bool edge = d2 > r2 - radius || (inner > 0 && d2 < i2 + inner);
                p = clamp(edge ? (p + deep(value)) / 2 : deep(value) + noiseAt(x, y));
            }
    }

    // Vertical stripes whose period grows from 2 to 16 pixels across the frame.
    void stripes(int y0, int y1, int a, int b) const {
        y0 = std::max(0, y0 / sy); y1 = std::min(height, y1 / sy);
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < width; ++x) {
                const int period = 2 + 14 * x / width;
                row(y)[x] = static_cast<Sample>(deep(((x * sx / period) & 1) ? a : b));
            }
    }

    // Diagonal bars drifting with the frame number.
    void bars(int x0, int y0, int x1, int y1, int width8, int drift, int a, int b) const {
        x0 = std::max(0, x0 / sx); y0 = std::max(0, y0 / sy);
        x1 = std::min(width, x1 / sx); y1 = std::min(height, y1 / sy);
        const int w = std::max(1, width8 / sx);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                row(y)[x] = clamp(deep(((x + y * sy / sx + drift / sx) / w) & 1 ? a : b) + noiseAt(x, y));
    }
};

class TestClip : public IClip {
public:
    TestClip(const VideoInfo& vi, int cut) : vi_(vi), cut_(cut) {
        // Noise of -3..3 at 8 bits, and of as many finer steps deeper.
        const int shift = vi_.BitsPerComponent() - 8;
        const uint32_t levels = (6u << shift) + 1;
        noise_.resize(kNoiseSize);
        for (int i = 0; i < kNoiseSize; ++i)
            noise_[i] = static_cast<int>(mix(i * 2654435761U) % levels) - (3 << shift);
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        n = std::clamp(n, 0, vi_.numFrames - 1);
        PVideoFrame frame = env->NewVideoFrame(vi_, 16);
        for (int p = 0; p < vi_.planeCount(); ++p) {
            if (vi_.BitsPerComponent() > 8) draw<uint16_t>(*frame, p, n);
            else draw<uint8_t>(*frame, p, n);
        }
        return frame;
    }
    bool GetParity(int) override { return false; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    template <class Sample>
    void draw(const VideoFrame& frame, int p, int n) const {
        const Canvas<Sample> c{frame.GetWritePtr(p), frame.GetPitch(p), vi_.planeWidth(p), vi_.planeHeight(p),
                               1 << vi_.widthShift(p), 1 << vi_.heightShift(p), vi_.BitsPerComponent() - 8,
                               noise_.data(), mix(static_cast<uint32_t>(n) * 3 + p + 1)};
        if (n < cut_) firstScene(c, p, n);
        else secondScene(c, p, n - cut_);
    }

    // A bright gradient with a fixed checkerboard, a bar moving right, a dark disc drifting
    // down and left, and stripes of rising frequency along the bottom.
    template <class Sample>
    void firstScene(const Canvas<Sample>& c, int p, int t) const {
        const int w = vi_.width, h = vi_.height;
        static const int kBackground[3][3] = {{40, 140, 50}, {98, 60, 0}, {98, 0, 60}};
        c.gradient(kBackground[p][0], kBackground[p][1], kBackground[p][2]);
        c.checkers(w / 16, h / 8, w / 16 + w / 4, h / 8 + h / 3, std::max(4, w / 40), p == 0 ? 30 : 128,
                   p == 0 ? 215 : 128);
        const int barX = w / 20 + t * w / 60 % w;
        static const int kBar[3] = {230, 84, 200};
        c.rect(barX, h * 11 / 20, barX + w / 8, h * 11 / 20 + h / 4, kBar[p]);
        static const int kDisc[3] = {24, 200, 96};
        c.disc(w * 3 / 4 - t * w / 100, h / 3 + t * h / 120, std::max(4, h / 8), 0, kDisc[p]);
        if (p == 0) c.stripes(h * 7 / 8, h, 60, 190);
    }

    // A different place: a dark vertical gradient, diagonal bars sweeping through a window,
    // and a bright ring rising across the frame.
    template <class Sample>
    void secondScene(const Canvas<Sample>& c, int p, int t) const {
        const int w = vi_.width, h = vi_.height;
        static const int kBackground[3][3] = {{150, -60, -100}, {150, -20, 0}, {110, 0, 30}};
        c.gradient(kBackground[p][0], kBackground[p][1], kBackground[p][2]);
        static const int kBars[3][2] = {{200, 70}, {110, 150}, {150, 110}};
        c.bars(w / 3, h / 6, w * 11 / 12, h * 2 / 3, std::max(4, w / 24), 3 * t, kBars[p][0], kBars[p][1]);
        static const int kRing[3] = {245, 128, 180};
        const int r = std::max(6, h / 6);
        c.disc(w / 4 + t * w / 80, h * 3 / 4 - t * h / 100, r, r * 2 / 3, kRing[p]);
    }

    VideoInfo vi_;
    int cut_;
    std::vector<int> noise_;
};

}  // namespace

PClip makeTestClip(const TestClipSettings& s) {
    checkFrameSize("TestClip", s.width, s.height, s.format);
    if (s.length < 1) throw HostError("TestClip: the length must be at least 1, not " + std::to_string(s.length));
    if (s.fpsNumerator == 0 || s.fpsDenominator == 0)
        throw HostError("TestClip: the frame rate must be positive (fps and fpsDen at least 1)");
    VideoInfo vi;
    vi.width = s.width;
    vi.height = s.height;
    vi.format = s.format;
    vi.numFrames = s.length;
    vi.fpsNumerator = s.fpsNumerator;
    vi.fpsDenominator = s.fpsDenominator;
    vi.aspectNumerator = 1;
    vi.aspectDenominator = 1;
    const int cut = s.cut < 0 ? s.length / 2 : s.cut;
    return PClip(new TestClip(vi, cut));
}

}  // namespace PellixHost
