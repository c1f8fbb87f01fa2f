/*
 * Joins clips into one larger picture. makeStack checks that formats and the shared dimension
 * agree, adds up the other dimension and takes the longest length; StackClip then merges the
 * clips' tags once, when built, and for each frame copies the inputs' planes into a new frame,
 * moving an offset along by each clip's size. The order of the clips is their order from left to
 * right or top to bottom.
 */
#include "host/functions/stack.h"

#include <algorithm>
#include <string>

#include "host/core/host_error.h"
#include "host/core/environment.h"
#include "host/functions/plane_ops.h"
#include "host/core/sources.h"
#include "host/core/stream_metadata.h"
#include "host/functions/tool_clip.h"
#include "host/core/video_summary.h"

namespace PellixHost {

namespace {

class StackClip : public ToolClip {
public:
    StackClip(const char* name, const VideoInfo& vi, bool horizontal, std::vector<PClip> clips)
        : ToolClip(vi, std::move(clips)), horizontal_(horizontal) {
        // Frame n holds every clip's frame n: the first clip's tags stand, filled in by the
        // others', and the audio of the first with any goes along.
        std::vector<VideoInfo> infos;
        // Read from inputs_, because the clips parameter was moved into the base class.
        for (const PClip& clip : inputs_) infos.push_back(clip->GetVideoInfo());
        ColourTags colour = colourOf(infos[0]);
        // Starts at the second clip, as colour already holds the first's tags; the messages count
        // clips from 1.
        for (size_t i = 1; i < infos.size(); ++i)
            mergeColour(std::string(name) + ": clip " + std::to_string(i + 1), vi_, colour, infos[i], colourOf(infos[i]));
        metadata_ = derivedMetadata(infos[0], colour, firstAudio(infos));
        if (metadata_) vi_.hostMetadata = registerStreamMetadata(metadata_);
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        PVideoFrame out = newFrameToFill(env, vi_);
        int offset = 0;  // luma columns or rows placed so far
        for (const PClip& clip : inputs_) {
            const VideoInfo& ci = clip->GetVideoInfo();
            // Past its end a shorter clip repeats its last frame: one of 10 frames gives frame 9
            // when n is 12.
            const PVideoFrame in = clip->GetFrame(std::clamp(n, 0, ci.numFrames - 1), env);
            if (!in) throw HostError("a stacked clip gave no frame " + std::to_string(n));
            // The offset is in luma units and scaled for each plane. After a 1920-wide 4:2:0 clip
            // at 10 bits, the next one's chroma starts 960 samples, or 1920 bytes, into the row.
            for (int p = 0; p < ci.planeCount(); ++p) {
                // Every clip's size is whole in chroma samples, so the offsets shift exactly.
                uint8_t* dst = out->GetWritePtr(p) +
                               (horizontal_ ? (offset >> ci.widthShift(p)) * ci.BytesPerComponent()
                                            : static_cast<ptrdiff_t>(offset >> ci.heightShift(p)) * out->GetPitch(p));
                copyRows(dst, out->GetPitch(p), in->GetReadPtr(p), in->GetPitch(p), static_cast<size_t>(ci.rowSize(p)),
                         ci.planeHeight(p));
            }
            // Moved on only after all planes of the clip are placed, since they share the offset.
            offset += horizontal_ ? ci.width : ci.height;
        }
        return out;
    }

private:
    bool horizontal_;
    // Held for as long as the clip lives; may be null, in which case vi_.hostMetadata is left as
    // it was.
    std::shared_ptr<StreamMetadata> metadata_;
};

}  // namespace

PClip makeStack(const char* name, bool horizontal, const std::vector<PClip>& clips) {
    // Has to come first, as clips[0] is read next.
    if (clips.empty()) throw HostError(std::string(name) + ": needs at least one clip");
    // Starts as clip 1's properties; the stacked dimension and the length are replaced below.
    VideoInfo vi = clips[0]->GetVideoInfo();
    long total = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        const VideoInfo& ci = clips[i]->GetVideoInfo();
        if (ci.format != vi.format)
            throw HostError(std::string(name) + ": clip " + std::to_string(i + 1) + " is " +
                            formatDescription(ci.format) + " but clip 1 is " + formatDescription(vi.format) +
                            " (the clips must have one format)");
        // The dimension that must match: heights side by side, widths one above the other.
        const int mine = horizontal ? ci.height : ci.width, first = horizontal ? vi.height : vi.width;
        if (mine != first)
            throw HostError(std::string(name) + ": clip " + std::to_string(i + 1) + " is " + std::to_string(ci.width) +
                            "x" + std::to_string(ci.height) + " but clip 1 is " + std::to_string(vi.width) + "x" +
                            std::to_string(vi.height) + (horizontal ? " (the heights must match)" : " (the widths must match)"));
        total += horizontal ? ci.width : ci.height;
        vi.numFrames = std::max(vi.numFrames, ci.numFrames);
    }
    (horizontal ? vi.width : vi.height) = static_cast<int>(std::min(total, 1L << 20));
    // The total was capped at 1048576 before narrowing to int, so a huge sum reaches this check as
    // a large size and not as a wrapped number.
    checkFrameSize(name, vi.width, vi.height, vi.format);
    return PClip(new StackClip(name, vi, horizontal, clips));
}

}  // namespace PellixHost
