// What a source carries that VideoInfo has no field for: the colour matrix, primaries and
// transfer of its pictures, the audio that goes with its frames, a YUV4MPEG2 stream header's
// other tags (X tags such as XCOMMENT=...) and the parameters of each FRAME line (the interlacing
// of each frame of a mixed stream). The host keeps it; VideoInfo::hostMetadata names it, so it
// reaches the writer through every filter untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/core/colour_tags.h"

namespace PellixHost {

class StreamMetadata;

// Where frame n of a clip made of other clips' frames comes from: its source's metadata (null
// when that source has none) and its number there.
struct FrameOrigin {
    std::shared_ptr<StreamMetadata> metadata;
    int frame = 0;
};

// The audio tracks of a video file that VideoSource reads: an encoded output whose frames are
// that clip's frames one for one takes them along, copied as they are.
struct AudioSource {
    std::string path;
    std::vector<int> tracks;             // the file's audio streams
    int64_t videoStart = 0;              // when frame 0 is shown, in microseconds of the file's time
    int frames = 0;                      // the clip's frames
    unsigned fpsNumerator = 0, fpsDenominator = 1;  // and their rate
};

// The audio of a clip: its source's, and whether its frames are still that source's frames one
// for one; when they are not, `lostBy` names the tool that changed them ("Trim").
struct AudioCarriage {
    std::shared_ptr<const AudioSource> source;
    std::string lostBy;
    bool carried() const { return source && lostBy.empty(); }
};

class StreamMetadata {
public:
    explicit StreamMetadata(std::vector<std::string> headerTags, ColourTags colour = {}, AudioCarriage audio = {})
        : headerTags_(std::move(headerTags)), colour_(colour), audio_(std::move(audio)) {}
    // The metadata of a clip whose frames are other clips' (Trim, splicing, a stack): the tags it
    // is given, and each frame's parameters those of the frame it is.
    StreamMetadata(std::vector<std::string> headerTags, ColourTags colour, AudioCarriage audio,
                   std::function<FrameOrigin(int)> origin)
        : headerTags_(std::move(headerTags)), colour_(colour), audio_(std::move(audio)), origin_(std::move(origin)) {}

    // The tags in the order the stream gave them (XCOLORRANGE is VideoInfo::range instead, the
    // colour tags colour()).
    const std::vector<std::string>& headerTags() const { return headerTags_; }
    const ColourTags& colour() const { return colour_; }
    const AudioCarriage& audio() const { return audio_; }

    // What followed "FRAME " on frame n's line; empty when nothing did or it is not known.
    std::string frameParameters(int n);
    void setFrameParameters(int n, std::string parameters);
    // A stream read once forgets the parameters of frames it has dropped.
    void forgetBefore(int n);

private:
    const std::vector<std::string> headerTags_;
    const ColourTags colour_;
    const AudioCarriage audio_;
    const std::function<FrameOrigin(int)> origin_;
    std::mutex lock_;
    std::map<int, std::string> frames_;  // only the frames that have parameters
};

// Registers metadata for as long as its source holds it; the id to store in
// VideoInfo::hostMetadata (never 0, never given twice).
uint32_t registerStreamMetadata(const std::shared_ptr<StreamMetadata>& metadata);
// The metadata of an id; null for 0, an unknown id, or one whose source is gone.
std::shared_ptr<StreamMetadata> streamMetadata(uint32_t id);

// The colour tags of a clip (all unspecified without metadata) and its audio.
ColourTags colourOf(const VideoInfo& vi);
AudioCarriage audioOf(const VideoInfo& vi);

// Metadata for a clip whose frame n is clip 1's frame n but that says otherwise of its colours
// or its audio (a stack of clips tagged otherwise, or whose second clip has the audio): clip 1's
// header tags and frame parameters, with `colour` and `audio`. Null when clip 1's own handle says
// as much. The clip keeps what it gets, and registers it for its VideoInfo.
std::shared_ptr<StreamMetadata> derivedMetadata(const VideoInfo& first, const ColourTags& colour,
                                                const AudioCarriage& audio);

// The audio of the first of `clips` whose frames come from a source with audio.
AudioCarriage firstAudio(const std::vector<VideoInfo>& clips);

}  // namespace PellixHost
