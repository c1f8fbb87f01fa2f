// Frames allocated by the host. Every plane is one buffer with guard zones before its first and
// after its last row, so tests can prove that nothing was written outside a plane. The buffers
// come from the frame pool and go back to it with the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interface/plugin_interface.h"

namespace PellixHost {

struct FrameLayout {
    int extraPitch = 0;   // bytes added to each row before rounding the pitch up to the alignment
    int guardBytes = 64;  // guard zone before and after every plane
};

class HostFrame : public VideoFrame {
public:
    static constexpr uint8_t kGuardValue = 0xA5;

    // The planes a frame has, in order: the bytes of a row and the rows of each, and the bits
    // of a sample (a deep sample takes two bytes).
    struct PlaneSizes {
        int count = 0;
        int rowSize[3] = {0, 0, 0};
        int height[3] = {0, 0, 0};
        int bits = 8;
    };
    static PlaneSizes sizesOf(const VideoFrame& frame);

    // What a new frame's planes hold before anyone writes them.
    enum class Fill {
        Blank,        // luma 0, chroma at the middle of the range (128, 2^(bits-1)) everywhere,
                      // padding included
        PaddingOnly,  // the same in the padding right of each row; the samples are left for the
                      // caller, who writes every one of them (a copy, a frame read from a file)
    };

    // The planes of vi's format and size (none of chroma for grey), guards kGuardValue.
    static Ref<HostFrame> allocate(const VideoInfo& vi, int align, const FrameLayout& layout,
                                   Fill fill = Fill::Blank);
    static Ref<HostFrame> allocate(const PlaneSizes& sizes, int align, const FrameLayout& layout,
                                   Fill fill = Fill::Blank);
    // A writable copy of any frame, the same planes and sizes, this host's layout.
    static Ref<HostFrame> copyOf(const VideoFrame& frame, int align, const FrameLayout& layout);
    ~HostFrame() override;

    void setWritable(bool writable) { writable_ = writable; }
    // Bits per sample, as the frame was allocated: 8, or 9 to 16 for two bytes a sample.
    int bits() const { return bits_; }
    uint8_t* data(int plane) const { return data_[plane]; }
    bool guardsIntact() const;
    // The plane's bytes from its first row to the end of its last pitch, padding included.
    size_t planeBytes(int plane) const { return static_cast<size_t>(pitch_[plane]) * height_[plane]; }

private:
    HostFrame() = default;
    struct Buffer {
        std::unique_ptr<uint8_t[]> memory;
        size_t size = 0;
        size_t guard = 0;
    };
    Buffer buffers_[3];
    int bits_ = 8;
};

// A frame whose planes are rectangles of other frames' planes, read only: what Crop, the plane
// extractions and CombinePlanes give without copying a sample. It holds the frames it shows; a
// reader that wants to write gets a copy (MakeWritable), as for any shared frame.
class PlaneViewFrame : public VideoFrame {
public:
    struct Plane {
        PVideoFrame frame;  // the frame shown
        int plane = 0;      // which of its planes
        int x = 0, y = 0;   // the rectangle's first sample and row
        int width = 0, height = 0;
    };
    // `bits` per sample; the planes in order (one for grey).
    PlaneViewFrame(int bits, const std::vector<Plane>& planes);
    int bits() const { return bits_; }

private:
    PVideoFrame frames_[3];
    int bits_ = 8;
};

// A frame whose planes are memory another library keeps (a decoder's picture), read only, kept
// alive by `owner` for as long as the frame lives: a source hands its pictures on without
// copying them, and a reader that wants to write gets a copy (MakeWritable).
class ForeignFrame : public VideoFrame {
public:
    // The planes of vi's format and size at `planes`, rows `pitches` bytes apart.
    ForeignFrame(const VideoInfo& vi, const uint8_t* const planes[], const int pitches[], std::shared_ptr<void> owner);
    int bits() const { return bits_; }

private:
    std::shared_ptr<void> owner_;
    int bits_ = 8;
};

}  // namespace PellixHost
