/*
 * Builds clips that hand out the frames of other clips in a different choice, order or rate,
 * without touching the pictures. The make functions check their arguments, work out the new
 * VideoInfo and supply a function that maps an output frame number to a source clip and a frame in
 * it. SelectedFramesClip uses that one mapping for pictures, parity and per-frame metadata, so the
 * three stay in step. Frame numbers are clamped to numFrames before they are mapped in GetFrame
 * and GetParity, so the length a make function sets must match what its mapping can serve.
 */
#include "host/functions/frame_selection.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "host/core/host_error.h"
#include "host/core/stream_metadata.h"
#include "host/functions/tool_clip.h"
#include "host/core/video_summary.h"

namespace PellixHost {

namespace {

// Which clip frame n is taken from, and its number there.
struct Origin {
    int clip = 0;
    int frame = 0;
};
using OriginFunc = std::function<Origin(int)>;

class SelectedFramesClip : public ToolClip {
public:
    // `clips` and `origin` have been moved from by the time the body runs, so it must read inputs_
    // and origin_ instead. `name` is the script name, used in messages and to say which tool lost
    // the audio.
    SelectedFramesClip(const char* name, const VideoInfo& vi, std::vector<PClip> clips, OriginFunc origin)
        : ToolClip(vi, std::move(clips), Reads::OneOfThem), origin_(std::move(origin)) {
        std::vector<std::shared_ptr<StreamMetadata>> sources;
        std::vector<VideoInfo> infos;
        for (const PClip& c : inputs_) {
            infos.push_back(c->GetVideoInfo());
            sources.push_back(streamMetadata(infos.back().hostMetadata));
        }
        // Spliced clips tagged otherwise: the first's tags stand, and the user hears of it.
        ColourTags colour = colourOf(infos[0]);
        for (size_t i = 1; i < infos.size(); ++i)
            mergeColour(std::string(name) + ": clip " + std::to_string(i + 1), vi_, colour, infos[i], colourOf(infos[i]));
        // The audio goes with the frames only while they are the first clip's, at their rate.
        AudioCarriage audio = firstAudio(infos);
        // The mapping decides, not the tool: a Trim that takes the whole clip keeps the audio,
        // while Reverse loses it on a clip of two frames or more. The walk through the frames in
        // keepsFrames is skipped when there is no audio to lose.
        if (audio.source && !keepsFrames(infos[0])) audio.lostBy = name;
        const bool anything = colour.any() || audio.source ||
                              std::any_of(sources.begin(), sources.end(), [](const auto& m) { return m != nullptr; });
        if (anything) {
            // The lookup captures its own copies of the sources and the mapping rather than
            // `this`, so it does not depend on the clip still existing. The header tags are the
            // first clip's alone.
            metadata_ = std::make_shared<StreamMetadata>(
                sources[0] ? sources[0]->headerTags() : std::vector<std::string>(), colour, audio,
                [sources, of = origin_](int n) {
                    const Origin o = of(n);
                    return FrameOrigin{sources[static_cast<size_t>(o.clip)], o.frame};
                });
            vi_.hostMetadata = registerStreamMetadata(metadata_);
        } else {
            // vi_ began as a copy of a source's VideoInfo, so the id that came with it is cleared
            // when there is nothing to describe.
            vi_.hostMetadata = 0;
        }
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        const Origin o = at(n);
        return inputs_[static_cast<size_t>(o.clip)]->GetFrame(o.frame, env);
    }
    bool GetParity(int n) override {
        const Origin o = at(n);
        return inputs_[static_cast<size_t>(o.clip)]->GetParity(o.frame);
    }

private:
    // Frame numbers outside the clip are its first and last frame, as for any clip.
    Origin at(int n) const { return origin_(std::clamp(n, 0, vi_.numFrames - 1)); }

    // Whether frame n is the first clip's frame n, for every n of both, at one rate.
    bool keepsFrames(const VideoInfo& first) const {
        // The rate is compared as written, so 60/2 does not count as 30/1 here.
        if (first.numFrames != vi_.numFrames || first.fpsNumerator != vi_.fpsNumerator ||
            first.fpsDenominator != vi_.fpsDenominator)
            return false;
        for (int n = 0; n < vi_.numFrames; ++n) {
            const Origin o = origin_(n);
            if (o.clip != 0 || o.frame != n) return false;
        }
        return true;
    }

    OriginFunc origin_;
    std::shared_ptr<StreamMetadata> metadata_;
};

// "640x360 YUV 4:2:0 8-bit"
std::string shapeOf(const VideoInfo& vi) {
    return std::to_string(vi.width) + "x" + std::to_string(vi.height) + " " + formatDescription(vi.format);
}

std::string lastFrameOf(const VideoInfo& vi) { return "the last frame of the clip (" + std::to_string(vi.numFrames - 1) + ")"; }

// A stream's frames are read once, front to back, as the output moves on: a tool that takes
// them in another order or at other numbers would need frames long gone or not yet read.
void refuseStream(const char* name, const VideoInfo& vi) {
    // A frame count of kStreamLength or more marks a stream. This is why SelectEvery and Splice
    // refuse to make a result that long: the next tool would take it for a stream.
    if (vi.numFrames >= kStreamLength)
        throw HostError(std::string(name) +
                        ": the clip comes from a stream (standard input or a pipe) whose frames are read once, front "
                        "to back, and whose length is known only at its end: choose its frames with --start and "
                        "--count, or write it to a file first");
}

PClip selection(const char* name, const VideoInfo& vi, std::vector<PClip> clips, OriginFunc origin) {
    return PClip(new SelectedFramesClip(name, vi, std::move(clips), std::move(origin)));
}

}  // namespace

PClip makeTrim(const PClip& clip, int first, int last) {
    VideoInfo vi = clip->GetVideoInfo();
    refuseStream("Trim", vi);
    if (first < 0) throw HostError("Trim: the first frame must be 0 or more, not " + std::to_string(first));
    if (first >= vi.numFrames)
        throw HostError("Trim: the first frame " + std::to_string(first) + " is past " + lastFrameOf(vi));
    // `last` has three meanings. 0 runs to the end of the clip, a positive value is the last frame
    // itself, and a negative one is a count: Trim(10, -5) gives end = 10 + 5 - 1 = 14, so frames
    // 10 to 14. Frame 0 alone therefore has to be asked for as Trim(0, -1).
    long long end = vi.numFrames - 1;  // the last frame taken
    if (last < 0) {
        // Widened before the subtraction, since negating the lowest int would overflow.
        end = first - static_cast<long long>(last) - 1;
        if (end >= vi.numFrames)
            throw HostError("Trim: " + std::to_string(-static_cast<long long>(last)) + " frames from frame " +
                            std::to_string(first) + " go past " + lastFrameOf(vi));
    } else if (last > 0) {
        if (last < first)
            throw HostError("Trim: the last frame " + std::to_string(last) + " comes before the first (" +
                            std::to_string(first) + ")");
        if (last >= vi.numFrames) throw HostError("Trim: the last frame " + std::to_string(last) + " is past " + lastFrameOf(vi));
        end = last;
    }
    vi.numFrames = static_cast<int>(end - first + 1);
    return selection("Trim", vi, {clip}, [first](int n) { return Origin{0, first + n}; });
}

PClip makeSelectEvery(const PClip& clip, int cycle, const std::vector<int>& offsets) {
    VideoInfo vi = clip->GetVideoInfo();
    refuseStream("SelectEvery", vi);
    if (cycle < 1) throw HostError("SelectEvery: the cycle must be 1 or more, not " + std::to_string(cycle));
    for (const int o : offsets)
        if (o < 0 || o >= cycle)
            throw HostError("SelectEvery: the offset " + std::to_string(o) + " is not in the cycle of " +
                            std::to_string(cycle) + " (0 to " + std::to_string(cycle - 1) + ")");
    const long long k = static_cast<long long>(offsets.size());
    const long long cycles = vi.numFrames / cycle, rest = vi.numFrames % cycle;
    long long length = cycles * k;
    // The incomplete cycle at the end adds offsets only up to the first that falls outside it,
    // because the mapping needs output numbers without gaps. With 11 frames, a cycle of 4 and
    // offsets 0, 3, 1, two cycles give 6 frames and the remaining 3 frames add one for offset 0;
    // offset 3 ends the loop, so offset 1 is not taken there either.
    for (const int o : offsets) {
        if (o >= rest) break;
        ++length;
    }
    // Reached when the clip is shorter than one cycle and the first offset lies past its end.
    // Stopping here also means the mapping below never divides by an offset count of 0.
    if (length == 0)
        throw HostError("SelectEvery: no frame is chosen: the clip has " + std::to_string(vi.numFrames) +
                        (vi.numFrames == 1 ? " frame" : " frames") + ", and the first offset is " +
                        std::to_string(offsets.at(0)));
    if (length >= kStreamLength)
        throw HostError("SelectEvery: the result would have " + std::to_string(length) + " frames, more than a clip can (" +
                        std::to_string(kStreamLength - 1) + ")");
    vi.numFrames = static_cast<int>(length);
    return selection("SelectEvery", vi, {clip}, [cycle, offsets](int n) {
        const int k = static_cast<int>(offsets.size());
        // With a cycle of 4 and offsets 0, 3, 1, output frame 4 is entry 1 of the second cycle: 1
        // * 4 + 3 = source frame 7.
        return Origin{0, (n / k) * cycle + offsets[static_cast<size_t>(n % k)]};
    });
}

PClip makeReverse(const PClip& clip) {
    const VideoInfo& vi = clip->GetVideoInfo();
    refuseStream("Reverse", vi);
    const int last = vi.numFrames - 1;
    return selection("Reverse", vi, {clip}, [last](int n) { return Origin{0, last - n}; });
}

PClip makeSplice(const std::vector<PClip>& clips) {
    if (clips.empty()) throw HostError("Splice: needs at least one clip");
    VideoInfo vi = clips[0]->GetVideoInfo();
    std::vector<int> starts;  // the first frame of each clip in the result
    long long total = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        const VideoInfo& ci = clips[i]->GetVideoInfo();
        refuseStream("Splice", ci);
        const std::string which = "clip " + std::to_string(i + 1);
        if (ci.format != vi.format || ci.width != vi.width || ci.height != vi.height)
            throw HostError("Splice: " + which + " is " + shapeOf(ci) + " but clip 1 is " + shapeOf(vi) +
                            " (spliced clips must have one format and size)");
        // Cross-multiplied in 64 bits so that equal rates written differently match, such as
        // 30000/1001 and 60000/2002. The result keeps the first clip's way of writing it.
        if (static_cast<unsigned long long>(ci.fpsNumerator) * vi.fpsDenominator !=
            static_cast<unsigned long long>(vi.fpsNumerator) * ci.fpsDenominator)
            throw HostError("Splice: " + which + " runs at " + std::to_string(ci.fpsNumerator) + "/" +
                            std::to_string(ci.fpsDenominator) + " fps but clip 1 at " + std::to_string(vi.fpsNumerator) +
                            "/" + std::to_string(vi.fpsDenominator) + " (spliced clips must have one rate; AssumeFPS "
                            "gives a clip another)");
        starts.push_back(static_cast<int>(total));
        total += ci.numFrames;
        if (total >= kStreamLength)
            throw HostError("Splice: the result would have more than " + std::to_string(kStreamLength - 1) + " frames");
    }
    vi.numFrames = static_cast<int>(total);
    return selection("Splice", vi, clips, [starts](int n) {
        // Finds the last clip that starts at or before n. With lengths 100, 50 and 30 the starts
        // are 0, 100, 150: frame 120 is frame 20 of the second clip, and frame 100 is its frame 0.
        // A lower_bound would leave frame 100 with the first clip, which ends at 99.
        const int i = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), n) - starts.begin()) - 1;
        return Origin{i, n - starts[static_cast<size_t>(i)]};
    });
}

PClip makeAssumeFps(const PClip& clip, int numerator, int denominator) {
    if (numerator < 1 || denominator < 1)
        throw HostError("AssumeFPS: the rate must be positive, not " + std::to_string(numerator) + "/" +
                        std::to_string(denominator));
    VideoInfo vi = clip->GetVideoInfo();
    vi.fpsNumerator = static_cast<unsigned>(numerator);
    vi.fpsDenominator = static_cast<unsigned>(denominator);
    // Frame numbers pass through unchanged, so a stream is not refused here as it is by the other
    // tools. A changed rate still makes keepsFrames fail, and the audio is then marked as lost by
    // AssumeFPS.
    return selection("AssumeFPS", vi, {clip}, [](int n) { return Origin{0, n}; });
}

}  // namespace PellixHost
