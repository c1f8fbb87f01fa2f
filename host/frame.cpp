/*
 * Allocates frames whose planes lie in separate buffers between guard bytes, and later tells
 * whether something wrote into those guards. Plane sizes come either from a clip's VideoInfo or,
 * through sizesOf, from an existing frame, and both ways lead to the same allocation. copyOf joins
 * the two steps to give a frame with memory of its own, in the alignment and layout the caller
 * asks for.
 */
#include "host/frame.h"

#include <algorithm>
#include <cstring>

namespace PellixHost {

Ref<HostFrame> HostFrame::allocate(const VideoInfo& vi, int align, const FrameLayout& layout) {
    PlaneSizes sizes;
    sizes.count = vi.planeCount();
    for (int p = 0; p < sizes.count; ++p) {
        sizes.width[p] = vi.planeWidth(p);
        sizes.height[p] = vi.planeHeight(p);
    }
    return allocate(sizes, align, layout);
}

Ref<HostFrame> HostFrame::allocate(const PlaneSizes& sizes, int align, const FrameLayout& layout) {
    if (align < 16) align = 16;
    Ref<HostFrame> f(new HostFrame());
    for (int p = 0; p < sizes.count; ++p) {
        const int width = sizes.width[p], height = sizes.height[p];
        // Rounds the padded row up to a multiple of the alignment: a width of 100 with no extra
        // pitch and an alignment of 16 gives (100 + 15) / 16 * 16 = 112.
        const int pitch = ((width + layout.extraPitch + align - 1) / align) * align;
        // The guard is rounded to the alignment so that the plane itself starts aligned.
        const size_t guard = ((static_cast<size_t>(layout.guardBytes) + align - 1) / align) * align;
        Buffer& b = f->buffers_[p];
        b.guard = guard;
        // The spare `align` bytes pay for moving the plane forward by up to align - 1 bytes below,
        // so that a full guard is still left behind it.
        b.size = static_cast<size_t>(pitch) * height + 2 * guard + align;
        b.memory.reset(new uint8_t[b.size]);
        uint8_t* base = b.memory.get();
        const uintptr_t misalign = reinterpret_cast<uintptr_t>(base + guard) % align;
        uint8_t* plane = base + guard + (misalign ? align - misalign : 0);
        // The order matters: the guard value goes over the whole buffer first, and the plane's own
        // bytes, row padding included, are then set on top of it.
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

HostFrame::PlaneSizes HostFrame::sizesOf(const VideoFrame& frame) {
    PlaneSizes sizes;
    // Planes a frame has come first; a grey frame has only luma.
    while (sizes.count < 3 && frame.GetReadPtr(sizes.count)) {
        sizes.width[sizes.count] = frame.GetRowSize(sizes.count);
        sizes.height[sizes.count] = frame.GetHeight(sizes.count);
        ++sizes.count;
    }
    return sizes;
}

Ref<HostFrame> HostFrame::copyOf(const VideoFrame& src, int align, const FrameLayout& layout) {
    const PlaneSizes sizes = sizesOf(src);
    Ref<HostFrame> f = allocate(sizes, align, layout);
    // Rows are copied one at a time because the two pitches can differ.
    for (int p = 0; p < sizes.count; ++p)
        for (int r = 0; r < sizes.height[p]; ++r)
            std::memcpy(f->data_[p] + static_cast<ptrdiff_t>(r) * f->pitch_[p],
                        src.GetReadPtr(p) + static_cast<ptrdiff_t>(r) * src.GetPitch(p), sizes.width[p]);
    return f;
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

}  // namespace PellixHost
