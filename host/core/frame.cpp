#include "host/core/frame.h"

#include <algorithm>
#include <cstring>

#include "host/core/frame_pool.h"

namespace PellixHost {

namespace {

constexpr size_t kPlaneStartAlign = 64;

// Writes `bytes` bytes of samples of `value`: one byte each at 8 bits, two (in native order) deeper.
// `bytes` is even for deep samples and `to` starts on an even address (rows are aligned).
void fillSamples(uint8_t* to, size_t bytes, int bits, unsigned value) {
    if (bits <= 8 || value == 0) {
        std::memset(to, static_cast<int>(value & 0xFF), bytes);
        return;
    }
    std::fill_n(reinterpret_cast<uint16_t*>(to), bytes / 2, static_cast<uint16_t>(value));
}

}  // namespace

Ref<HostFrame> HostFrame::allocate(const VideoInfo& vi, int align, const FrameLayout& layout, Fill fill) {
    PlaneSizes sizes;
    sizes.count = vi.planeCount();
    sizes.bits = vi.BitsPerComponent();
    for (int p = 0; p < sizes.count; ++p) {
        sizes.rowSize[p] = vi.rowSize(p);
        sizes.height[p] = vi.planeHeight(p);
    }
    return allocate(sizes, align, layout, fill);
}

Ref<HostFrame> HostFrame::allocate(const PlaneSizes& sizes, int align, const FrameLayout& layout, Fill fill) {
    if (align < 16) align = 16;
    Ref<HostFrame> f(new HostFrame());
    f->bits_ = sizes.bits > 8 ? sizes.bits : 8;
    for (int p = 0; p < sizes.count; ++p) {
        const int rowSize = sizes.rowSize[p], height = sizes.height[p];
        const int pitch = ((rowSize + layout.extraPitch + align - 1) / align) * align;
        // The guard is rounded to the alignment so that the plane itself starts aligned.
        const size_t guard = ((static_cast<size_t>(layout.guardBytes) + align - 1) / align) * align;
        Buffer& b = f->buffers_[p];
        b.guard = guard;
        // Planes start on a cache line whatever the alignment asked for, so that the rows of the
        // usual widths (multiples of 64) never split a 32- or 64-byte vector across two lines.
        const size_t start = std::max<size_t>(static_cast<size_t>(align), kPlaneStartAlign);
        b.size = static_cast<size_t>(pitch) * height + 2 * guard + start;
        b.memory = FramePool::shared().take(b.size);
        uint8_t* base = b.memory.get();
        const uintptr_t misalign = reinterpret_cast<uintptr_t>(base + guard) % start;
        uint8_t* plane = base + guard + (misalign ? start - misalign : 0);
        const size_t planeBytes = static_cast<size_t>(pitch) * height;
        // Each byte is written once: the guards around the plane, then the plane (a reused
        // buffer holds an earlier frame, and its guards may have been broken by it).
        std::memset(base, kGuardValue, static_cast<size_t>(plane - base));
        std::memset(plane + planeBytes, kGuardValue, static_cast<size_t>(base + b.size - (plane + planeBytes)));
        const unsigned blank = p == PLANAR_Y ? 0 : 1u << (f->bits_ - 1);
        if (fill == Fill::Blank) {
            fillSamples(plane, planeBytes, f->bits_, blank);
        } else if (pitch > rowSize) {
            for (int y = 0; y < height; ++y)
                fillSamples(plane + static_cast<ptrdiff_t>(y) * pitch + rowSize, static_cast<size_t>(pitch - rowSize),
                            f->bits_, blank);
        }
        f->data_[p] = plane;
        f->pitch_[p] = pitch;
        f->rowSize_[p] = rowSize;
        f->height_[p] = height;
    }
    f->writable_ = true;
    return f;
}

HostFrame::PlaneSizes HostFrame::sizesOf(const VideoFrame& frame) {
    PlaneSizes sizes;
    if (auto* own = dynamic_cast<const HostFrame*>(&frame)) sizes.bits = own->bits_;
    if (auto* view = dynamic_cast<const PlaneViewFrame*>(&frame)) sizes.bits = view->bits();
    if (auto* foreign = dynamic_cast<const ForeignFrame*>(&frame)) sizes.bits = foreign->bits();
    // Planes a frame has come first; a grey frame has only luma.
    while (sizes.count < 3 && frame.GetReadPtr(sizes.count)) {
        sizes.rowSize[sizes.count] = frame.GetRowSize(sizes.count);
        sizes.height[sizes.count] = frame.GetHeight(sizes.count);
        ++sizes.count;
    }
    return sizes;
}

Ref<HostFrame> HostFrame::copyOf(const VideoFrame& src, int align, const FrameLayout& layout) {
    const PlaneSizes sizes = sizesOf(src);
    Ref<HostFrame> f = allocate(sizes, align, layout, Fill::PaddingOnly);
    for (int p = 0; p < sizes.count; ++p)
        for (int r = 0; r < sizes.height[p]; ++r)
            std::memcpy(f->data_[p] + static_cast<ptrdiff_t>(r) * f->pitch_[p],
                        src.GetReadPtr(p) + static_cast<ptrdiff_t>(r) * src.GetPitch(p), sizes.rowSize[p]);
    return f;
}

HostFrame::~HostFrame() {
    for (Buffer& b : buffers_) FramePool::shared().give(b.size, std::move(b.memory));
}

bool HostFrame::guardsIntact() const {
    for (int p = 0; p < 3; ++p) {
        const Buffer& b = buffers_[p];
        if (!b.memory) continue;
        const uint8_t* base = b.memory.get();
        const uint8_t* planeStart = data_[p];
        const uint8_t* planeEnd = planeStart + planeBytes(p);
        for (const uint8_t* q = base; q < planeStart; ++q)
            if (*q != kGuardValue) return false;
        for (const uint8_t* q = planeEnd; q < base + b.size; ++q)
            if (*q != kGuardValue) return false;
    }
    return true;
}

PlaneViewFrame::PlaneViewFrame(int bits, const std::vector<Plane>& planes) : bits_(bits) {
    const int bytes = bits > 8 ? 2 : 1;
    for (size_t p = 0; p < planes.size() && p < 3; ++p) {
        const Plane& v = planes[p];
        frames_[p] = v.frame;
        data_[p] = const_cast<uint8_t*>(v.frame->GetReadPtr(v.plane)) +
                   static_cast<ptrdiff_t>(v.y) * v.frame->GetPitch(v.plane) + static_cast<ptrdiff_t>(v.x) * bytes;
        pitch_[p] = v.frame->GetPitch(v.plane);
        rowSize_[p] = v.width * bytes;
        height_[p] = v.height;
    }
    writable_ = false;
}

ForeignFrame::ForeignFrame(const VideoInfo& vi, const uint8_t* const planes[], const int pitches[],
                           std::shared_ptr<void> owner)
    : owner_(std::move(owner)), bits_(vi.BitsPerComponent()) {
    for (int p = 0; p < vi.planeCount(); ++p) {
        data_[p] = const_cast<uint8_t*>(planes[p]);
        pitch_[p] = pitches[p];
        rowSize_[p] = vi.rowSize(p);
        height_[p] = vi.planeHeight(p);
    }
    writable_ = false;
}

}  // namespace PellixHost
