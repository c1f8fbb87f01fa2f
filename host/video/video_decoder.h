// One decoder over an indexed video track: it seeks to the keyframe that leads to a frame and
// decodes forward, and keeps going forward without a seek while the frames asked for lie ahead.
// Not thread-safe: one caller at a time.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/video/av_support.h"
#include "host/video/video_index.h"
#include "host/video/video_input.h"

namespace PellixHost {

class VideoDecoder {
public:
    // Each picture that comes out, with its frame number. A picture the decoder flags as
    // damaged is not handed on; it is reported when that frame is asked for.
    using Sink = std::function<void(int frame, const AVFrame& picture)>;

    // Takes over input (its track `stream` indexed by index, which must outlive the decoder),
    // or opens the bytes again (as `name`) when input is null. `threads` decoding threads; 0 for
    // one per processor, at most 8.
    VideoDecoder(Av::InputPtr input, std::shared_ptr<VideoBytes> bytes, std::string name, int stream,
                 const VideoIndex& index, int threads, std::string what);

    // Decodes until frame n has come out (through sink, with the pictures decoded on the way).
    // Throws HostError when it cannot be decoded.
    void decode(int n, const Sink& sink);

    // What the decoder says about frame n when it came out damaged; empty otherwise.
    const std::string& damageOf(int n) const;
    // Frame n comes out of decoding on from where the decoder stands, without a seek.
    bool reaches(int n) const { return reaches(n, index_.startPacket(n, INT_MAX)); }

private:
    // Frame n comes out of decoding forward from here without a seek.
    bool reaches(int n, int start) const;
    // Thrown within the decoder when a packet read after a seek is not the index's next one.
    struct SeekMismatch {};
    void decodeFrom(int n, const Sink& sink);
    // Places the demuxer so that packet k (a keyframe) is the next to decode: by a seek while
    // seeking is trusted, else by reading from the start.
    void position(int k);
    // After a seek: the first keyframe packet up to k that the demuxer hands out whole; -1 when
    // it hands out none, or one past k.
    int keyframeAfterSeek(int k);
    void reopen();
    // Reads the track's next packet into packet_ and checks that it is packet next_; false at the end.
    bool readPacket();
    bool readRaw();
    void skipTo(int k);
    // Feeds packets until frame n comes out or the track ends; true when it came out.
    bool run(int n, const Sink& sink);
    void receive(int n, const Sink& sink, bool& got);

    Av::InputPtr input_;
    std::shared_ptr<VideoBytes> bytes_;
    std::string name_;
    int stream_;
    const VideoIndex& index_;
    std::string what_;
    Av::CodecPtr codec_;
    Av::PacketPtr packet_;
    Av::FramePtr picture_;
    bool positioned_ = false;
    bool held_ = false;        // packet_ holds packet next_, read but not yet sent
    int start_ = 0;            // the keyframe decoding started from
    bool fresh_ = true;        // nothing read since the file was opened
    bool afterSeek_ = false;   // the packets since the last positioning follow a seek
    bool ended_ = false;       // the decoder has been told the track ended
    int next_ = 0;             // index of the next packet to read
    int floor_ = 0;            // frames before it came out of a seek and may be wrong
    int outputs_ = 0;          // pictures out since the first packet, when the index cannot number them
    uint32_t generation_ = 1;  // bumped at each seek; out_[f] == generation_: f came out since
    std::vector<uint32_t> out_;
    std::map<int, std::string> damaged_;
    std::string readError_;    // why reading stopped before the end, if it did
    std::string decodeError_;  // the decoder's last complaint
};

}  // namespace PellixHost
