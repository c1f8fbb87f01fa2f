// One decoder over an indexed video track: it seeks to the keyframe that leads to a frame and
// decodes forward, and keeps going forward without a seek while the frames asked for lie ahead.
// Not thread-safe: one caller at a time.
//
// Damage is found with the error detection the codec has (CRC checks and the like), from what the
// decoder returns, flags and logs, and kept per packet in the source's DamageMap. A frame-threaded
// decoder cannot tell which packet an error it logs belongs to: at the first sign of damage it
// starts again without frame threads, where every error is that of the packet being decoded.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host_error.h"
#include "host/io/video/av_support.h"
#include "host/io/video/damage_map.h"
#include "host/io/video/video_index.h"
#include "host/io/video/video_input.h"

namespace PellixHost {

// Frame n is damaged, or decoded from a damaged picture: what the DamageMap says of it.
class DamagedFrame : public HostError {
public:
    DamagedFrame(const std::string& what, int frame, std::string description)
        : HostError(what + ": " + description), frame_(frame), description_(std::move(description)) {}
    int frame() const { return frame_; }
    const std::string& description() const { return description_; }

private:
    int frame_;
    std::string description_;
};

// Whether the codec's keyframes start its decoder afresh: nothing before one is referred to or
// carried over (FFV1, VP8, VP9, AV1, intra-only codecs). H.264 and MPEG-2 keyframes may not be.
bool keyframesResetDecoder(const AVCodecParameters& codec);

class VideoDecoder : private Av::LogListener {
public:
    // Each picture that comes out, with its frame number. A picture that is damaged, or decoded
    // from a damaged one, is not handed on unless the decoder conceals.
    using Sink = std::function<void(int frame, const AVFrame& picture)>;

    struct Settings {
        int threads = 0;  // decoding threads; 0 for the library's choice (processors + 1, at most 16)
        // Hands out damaged pictures as the codec conceals them, the same ones whatever the order
        // of reading: one thread, a fresh decoder at every keyframe it starts from, and pictures
        // that start blank, so that nothing of an earlier decode shows through.
        bool conceal = false;
    };

    // Takes over input (its track `stream` indexed by index, which must outlive the decoder, as
    // must damage), or opens the bytes again (as `name`) when input is null.
    VideoDecoder(Av::InputPtr input, std::shared_ptr<VideoBytes> bytes, std::string name, int stream,
                 const VideoIndex& index, DamageMap& damage, Settings settings, std::string what);
    ~VideoDecoder() override;

    // Decodes until frame n has come out (through sink, with the pictures decoded on the way).
    // Throws DamagedFrame when it is damaged and the decoder does not conceal, HostError when it
    // cannot be decoded.
    void decode(int n, const Sink& sink);

    // Frame n comes out of decoding on from where the decoder stands, without a seek.
    bool reaches(int n) const { return reaches(n, index_.startPacket(n, INT_MAX)); }
    // How many pictures the decoder may hold before it gives them out (its frame threads' and its
    // reordering's), all of which come out at once at the end of the track.
    int picturesHeld() const;
    // The damage frame n came out with the last time it did; none when it came out whole.
    std::optional<Damage> damageOf(int n) const;

private:
    // Thrown within the decoder when a packet read after a seek is not the index's next one.
    struct SeekMismatch {};
    // Thrown within a frame-threaded decoder at the first sign of damage.
    struct DamageSeen {};
    // Thrown at a sign of damage in the first group of pictures after a seek.
    struct NeedContext {};

    void openCodec();
    // Frame n comes out of decoding forward from here without a seek.
    bool reaches(int n, int start) const;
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
    void send(int n, bool& refused);
    // Gives the codec a packet, or null to drain it.
    int feed(const AVPacket* packet);
    // Takes out what the codec gives; true once it has given everything it was sent (after a
    // drain, or an error), false when it wants more.
    bool receive(int n, const Sink& sink, bool& got);
    // A fresh codec from packet k (a keyframe) on, the picture before it all given out.
    void restartAt(int k);
    // The damage packet p's picture (frame f) comes out with.
    std::optional<Damage> pictureDamage(int p, int f) const;
    // Packet p is one of the leading pictures of the keyframe this run started at.
    bool leadingPicture(int p) const;
    // A sign of damage in packet p (-1: not known which; `whileSending`: logged while p was being
    // sent): kept when this run decodes p with all it refers to; a frame-threaded decoder starts
    // again without frame threads.
    void damaged(int p, const std::string& reason, bool whileSending);
    // What the codec logged since the last call, as damage of the packets it was decoding.
    void takeLogged();
    void logged(const std::string& message) override;

    Av::InputPtr input_;
    std::shared_ptr<VideoBytes> bytes_;
    std::string name_;
    int stream_;
    const VideoIndex& index_;
    DamageMap& damage_;
    Settings settings_;
    std::string what_;
    Av::CodecPtr codec_;
    Av::PacketPtr packet_;
    Av::FramePtr picture_;
    bool frameThreadsAllowed_ = true;  // until the first sign of damage
    bool frameThreads_ = false;        // the codec runs frame threads
    bool codecUnused_ = false;         // the codec has been opened and given nothing yet
    bool positioned_ = false;
    bool held_ = false;        // packet_ holds packet next_, read but not yet sent
    int start_ = 0;            // the keyframe decoding started from
    bool fresh_ = true;        // nothing read since the file was opened
    bool afterSeek_ = false;   // the packets since the last positioning follow a seek
    bool ended_ = false;       // the decoder has been told the track ended
    bool draining_ = false;    // told to give out what it holds, before a fresh codec takes over
    int next_ = 0;             // index of the next packet to read
    int floor_ = 0;            // frames before it came out of a seek and may be wrong
    int outputs_ = 0;          // pictures out since the first packet, when the index cannot number them
    uint32_t generation_ = 1;  // bumped at each seek; out_[f] == generation_: f came out since
    std::vector<uint32_t> out_;
    std::map<int, Damage> affected_;  // frames that came out damaged, by number
    std::string readError_;    // why reading stopped before the end, if it did
    std::string decodeError_;  // the decoder's last complaint

    // What the codec's threads log, for the thread that decodes.
    std::mutex logLock_;
    std::vector<std::pair<int, std::string>> logged_;  // (packet being sent or -1, message)
    std::atomic<int> sending_{-1};
    int lastSent_ = -1;
    int contextTries_ = 0;  // groups gone back for the frame being decoded
};

}  // namespace PellixHost
