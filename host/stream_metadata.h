// What a YUV4MPEG2 source carries that VideoInfo has no field for: the stream header's other
// tags (X tags such as XCOMMENT=...) and the parameters of each FRAME line (the interlacing of
// each frame of a mixed stream). The host keeps it; VideoInfo::hostMetadata names it, so it
// reaches the writer through every filter untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PellixHost {

class StreamMetadata;

// Where frame n of a clip made of other clips' frames comes from: its source's metadata (null
// when that source has none) and its number there.
struct FrameOrigin {
    std::shared_ptr<StreamMetadata> metadata;
    int frame = 0;
};

class StreamMetadata {
public:
    explicit StreamMetadata(std::vector<std::string> headerTags) : headerTags_(std::move(headerTags)) {}
    // The metadata of a clip whose frames are other clips' (Trim, splicing): the header tags it
    // is given, and each frame's parameters those of the frame it is.
    StreamMetadata(std::vector<std::string> headerTags, std::function<FrameOrigin(int)> origin)
        : headerTags_(std::move(headerTags)), origin_(std::move(origin)) {}

    // The tags in the order the stream gave them (XCOLORRANGE is VideoInfo::range instead).
    const std::vector<std::string>& headerTags() const { return headerTags_; }

    // What followed "FRAME " on frame n's line; empty when nothing did or it is not known.
    std::string frameParameters(int n);
    void setFrameParameters(int n, std::string parameters);
    // A stream read once forgets the parameters of frames it has dropped.
    void forgetBefore(int n);

private:
    const std::vector<std::string> headerTags_;
    const std::function<FrameOrigin(int)> origin_;
    std::mutex lock_;
    std::map<int, std::string> frames_;  // only the frames that have parameters
};

// Registers metadata for as long as its source holds it; the id to store in
// VideoInfo::hostMetadata (never 0, never given twice).
uint32_t registerStreamMetadata(const std::shared_ptr<StreamMetadata>& metadata);
// The metadata of an id; null for 0, an unknown id, or one whose source is gone.
std::shared_ptr<StreamMetadata> streamMetadata(uint32_t id);

}  // namespace PellixHost
