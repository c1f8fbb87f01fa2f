// What is known of the damage in a video track, shared by the decoders of one VideoSource. A
// packet is damaged when its decoder reported an error while decoding it with every picture it
// refers to at hand, or flagged its picture: the same packets whatever the order in which the
// frames are read, since every decode of a frame runs through the same packets from its keyframe.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/io/video/video_index.h"

namespace PellixHost {

struct Damage {
    int packet = -1;     // the damaged packet
    bool own = false;    // the frame's own picture, rather than one it is decoded from
    std::string reason;  // what the decoder said
};

class DamageMap {
public:
    explicit DamageMap(const VideoIndex& index) : index_(index) {}

    // Of the reasons found for a packet, the least in byte order is the one kept, so that it is
    // the same whatever order they were found in.
    void record(int packet, const std::string& reason);

    // The damage the picture of `packet` comes out with when decoded from keyframe `start`: its
    // own, or that of a packet decoded between them, except for the leading pictures of `start`
    // (those shown before it, from frame `floor` down), which no later picture refers to.
    std::optional<Damage> affecting(int packet, int start, int floor) const;

    // "frame 10 is damaged (slice CRC mismatch)", "frame 12 is decoded from frame 10, which is
    // damaged (...)", for frame n.
    std::string describe(int n, const Damage& damage) const;

private:
    const VideoIndex& index_;
    mutable std::mutex lock_;
    std::map<int, std::string> packets_;
};

}  // namespace PellixHost
