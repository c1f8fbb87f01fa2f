// Test fixtures: a host environment with the module loaded, clips built from explicit planes,
// and planes read back from frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/environment.h"
#include "host/core/module_loader.h"
#include "host/core/host_error.h"
#include "host/core/sources.h"

namespace PellixTest {

using PellixHost::Environment;
using PellixHost::HostError;
using PellixHost::NamedArg;

// Every filter's parameter-type string ends with the common parameters.
inline const std::string kCommonSuffix =
    "[Y]i[U]i[V]i[offX]i[offY]i[w]i[h]i[mmx]b[isse]b[sse2]b[sse3]b[d3now]b[d3now2]b";

// One frame's planes, tightly packed (pitch = the plane's row size): three, or luma alone for
// grey. A deep format's samples take two bytes each, in native order; sample() and setSample()
// read and write them at any depth, at() is the byte of an 8-bit sample.
struct Image {
    int width = 0, height = 0;
    ColorFormat format = ColorFormat::YV12;
    std::vector<uint8_t> planes[3];

    Image() = default;
    // u and v below 0 are the middle of the format's range (128 at 8 bits, 2^(bits-1) deeper).
    Image(int w, int h, int y = 0, int u = -1, int v = -1, ColorFormat f = ColorFormat::YV12);
    VideoInfo info() const;
    int planeCount() const { return info().planeCount(); }
    int planeWidth(int p) const { return info().planeWidth(p); }
    int planeHeight(int p) const { return info().planeHeight(p); }
    int rowSize(int p) const { return info().rowSize(p); }
    int bits() const { return bitsPerSample(format); }
    int maxValue() const { return (1 << bits()) - 1; }
    uint8_t& at(int p, int x, int y) { return planes[p][static_cast<size_t>(y) * planeWidth(p) + x]; }
    uint8_t at(int p, int x, int y) const { return planes[p][static_cast<size_t>(y) * planeWidth(p) + x]; }
    int sample(int p, int x, int y) const;
    void setSample(int p, int x, int y, int value);
    bool operator==(const Image& o) const;
};

// Every sample drawn from a fixed-seed generator over the format's range; `levels` > 0 restricts
// values to that many evenly spread levels (2 gives a 0/max mask).
Image randomImage(int width, int height, uint32_t seed, int levels = 0, ColorFormat format = ColorFormat::YV12);

// An environment with the module loaded. Each fixture has its own function table.
class ModuleHost {
public:
    ModuleHost();
    Environment env;
    std::string description;

    // A clip of the given frames (all of one size and format); frames are laid out with env's
    // FrameLayout.
    PClip clip(const std::vector<Image>& frames);
    PClip clip(const Image& frame) { return clip(std::vector<Image>{frame}); }

    AVSValue call(const std::string& name, const std::vector<AVSValue>& positional,
                  const std::vector<NamedArg>& named = {});
    // Calls a filter and returns frame n of its result.
    Image run(const std::string& name, const std::vector<AVSValue>& positional,
              const std::vector<NamedArg>& named = {}, int n = 0);
    // The message of the HostError the call raises, or "" when it succeeds.
    std::string errorOf(const std::string& name, const std::vector<AVSValue>& positional,
                        const std::vector<NamedArg>& named = {});
    std::string stringOf(const std::string& name, const std::vector<AVSValue>& positional,
                         const std::vector<NamedArg>& named = {});
};

Image readImage(const PVideoFrame& frame, const VideoInfo& vi);

}  // namespace PellixTest
