// The base of the host's clips made from other clips' frames (the stacks and the clip tools):
// their own VideoInfo, no audio, the field parity of the first input, and the reads they make of
// their inputs announced to them once, when they are made.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "interface/plugin_interface.h"

namespace PellixHost {

class ToolClip : public IClip {
public:
    bool GetParity(int n) override { return inputs_[0]->GetParity(n); }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

protected:
    // What one frame of the tool reads: a frame of each input as listed (a clip listed twice is
    // read twice, as StackHorizontal(a, a) does), or one frame of one of them (a splice).
    enum class Reads { EachListed, OneOfThem };

    ToolClip(const VideoInfo& vi, std::vector<PClip> inputs, Reads reads = Reads::EachListed)
        : vi_(vi), inputs_(std::move(inputs)) {
        for (size_t i = 0; i < inputs_.size(); ++i) {
            const auto earlier = inputs_.begin() + static_cast<std::ptrdiff_t>(i);
            if (reads == Reads::OneOfThem && std::find(inputs_.begin(), earlier, inputs_[i]) != earlier) continue;
            inputs_[i]->SetCacheHints(CACHE_READ, 1);
        }
    }

    VideoInfo vi_;
    std::vector<PClip> inputs_;
};

}  // namespace PellixHost
