// Source clips of the host.
#pragma once

#include <string>
#include <vector>

#include "host/core/environment.h"
#include "interface/plugin_interface.h"

namespace PellixHost {

// A clip over frames held in memory. Frame numbers outside the clip are clamped to its first and
// last frame. The frames are handed out shared and read-only, so the clip is safe to use from
// several threads at once.
class FrameListClip : public IClip {
public:
    FrameListClip(const VideoInfo& vi, std::vector<PVideoFrame> frames);
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;
    bool GetParity(int) override { return vi_.fieldOrder == FieldOrder::TopFirst; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    VideoInfo vi_;
    std::vector<PVideoFrame> frames_;
};

struct BlankClipSettings {
    int width = 640, height = 360, length = 50;
    int y = 0, u = 128, v = 128;  // samples of the format's depth; u and v are unused on grey
    ColorFormat format = ColorFormat::YV12;
};

// A clip of `length` identical frames of the given plane values. Throws HostError for sizes that
// the format cannot hold (not positive, above 16384, or not whole in chroma samples) or a length
// below 1.
PClip makeBlankClip(Environment& env, const BlankClipSettings& settings);

// The sides a frame may have, in samples.
inline constexpr int kMinFrameSide = 1;
inline constexpr int kMaxFrameSide = 16384;

// Checks a frame size for the format; throws HostError naming `what` otherwise.
void checkFrameSize(const char* what, long width, long height, ColorFormat format);

// Bytes of one frame's planes packed one after the other, without padding.
size_t packedFrameBytes(const VideoInfo& vi);

// The script's names of the layouts, as TestClip, BlankClip and VideoSource take them: "420",
// "422", "444", "411", "grey" (the depth is bits=). parseFormatName gives the 8-bit format and
// throws HostError naming `what` and listing them.
const char* formatName(ColorFormat format);
ColorFormat parseFormatName(const char* what, const std::string& name);
// The sample depth of a bits= argument, 8 to 16; throws HostError naming `what` otherwise.
int checkSampleBits(const char* what, int bits);
// What the host takes, for messages: "integer samples of 8 to 16 bits in 4:2:0, ..."
std::string takenFormats();

}  // namespace PellixHost
