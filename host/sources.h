// Source clips of the host.
#pragma once

#include <vector>

#include "host/environment.h"
#include "host/plugin_interface.h"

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

// A clip of `length` identical frames of the given plane values. Throws HostError for sizes that
// 4:2:0 cannot hold (not even, not positive, above 16384) or a length below 1.
PClip makeBlankClip(Environment& env, int width, int height, int length, int y, int u, int v);

// Checks a 4:2:0 frame size; throws HostError naming `what` otherwise.
void checkFrameSize(const char* what, long width, long height);

}  // namespace PellixHost
