#include "host/frame.h"

#include <algorithm>
#include <cstring>

namespace PellixHost {

Ref<HostFrame> HostFrame::allocate(const VideoInfo& vi, int align, const FrameLayout& layout) {
    if (align < 16) align = 16;
    Ref<HostFrame> f(new HostFrame());
    for (int p = 0; p < 3; ++p) {
        const int width = vi.planeWidth(p), height = vi.planeHeight(p);
        const int pitch = ((width + layout.extraPitch + align - 1) / align) * align;
        // The guard is rounded to the alignment so that the plane itself starts aligned.
        const size_t guard = ((static_cast<size_t>(layout.guardBytes) + align - 1) / align) * align;
        Buffer& b = f->buffers_[p];
        b.guard = guard;
        b.size = static_cast<size_t>(pitch) * height + 2 * guard + align;
        b.memory.reset(new uint8_t[b.size]);
        uint8_t* base = b.memory.get();
        const uintptr_t misalign = reinterpret_cast<uintptr_t>(base + guard) % align;
        uint8_t* plane = base + guard + (misalign ? align - misalign : 0);
        std::memset(base, kGuardValue, b.size);
        std::memset(plane, p == PLANAR_Y ? 0 : 128, static_cast<size_t>(pitch) * height);
        f->data_[p] = plane;
        f->pitch_[p] = pitch;
        f->rowSize_[p] = width;
        f->height_[p] = height;
    }
    f->writable_ = true;
    return f;
}

Ref<HostFrame> HostFrame::copyOf(const VideoFrame& src, int align, const FrameLayout& layout) {
    VideoInfo vi;
    vi.width = src.GetRowSize(PLANAR_Y);
    vi.height = src.GetHeight(PLANAR_Y);
    Ref<HostFrame> f = allocate(vi, align, layout);
    for (int p = 0; p < 3; ++p) {
        const int rows = std::min(src.GetHeight(p), f->height_[p]);
        const int bytes = std::min(src.GetRowSize(p), f->rowSize_[p]);
        for (int r = 0; r < rows; ++r)
            std::memcpy(f->data_[p] + static_cast<ptrdiff_t>(r) * f->pitch_[p],
                        src.GetReadPtr(p) + static_cast<ptrdiff_t>(r) * src.GetPitch(p), bytes);
    }
    return f;
}

bool HostFrame::guardsIntact() const {
    for (int p = 0; p < 3; ++p) {
        const Buffer& b = buffers_[p];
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

}  // namespace PellixHost
