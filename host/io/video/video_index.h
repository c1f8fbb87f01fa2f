// The index of a video track, built when the file is opened: every packet in decode order with
// its place in the file, timestamps and keyframe flag, and from it the order in which the
// pictures are shown. It is what makes random access frame-exact: frame n is the n-th picture
// shown, found by decoding from the keyframe that leads to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/io/video/av_support.h"

namespace PellixHost {

struct IndexedPacket {
    int64_t pos = -1;  // byte offset in the file; -1 when the container does not say
    int64_t pts = AV_NOPTS_VALUE;
    int64_t dts = AV_NOPTS_VALUE;
    int64_t duration = 0;  // 0 when the container does not say
    int size = 0;
    int frame = -1;    // its picture's frame number; -1 when it is not shown
    int floor = 0;     // keyframes: the first frame shown at or after this picture's time
    bool closed = false;  // keyframes: every picture shown before it is decoded before it
    bool key = false;
};

class VideoIndex {
public:
    // Reads every packet of the track from input's current position to the end. Other tracks
    // are skipped from here on.
    VideoIndex(AVFormatContext& input, int stream, const std::string& what);

    int frames() const { return static_cast<int>(frameToPacket_.size()); }
    const std::vector<IndexedPacket>& packets() const { return packets_; }
    int packetOf(int frame) const { return frameToPacket_[static_cast<size_t>(frame)]; }

    // The keyframe packet to decode from so that frame n comes out as it does when the whole
    // track is decoded: the last keyframe before n's packet whose own picture is not shown after
    // n (so that n is not one of the leading pictures of an open group). -1 when there is none
    // before the one at `before` (a packet index; the first call passes the end).
    int startPacket(int n, int before) const;
    // The last keyframe packet before packet p; -1 when there is none.
    int keyBefore(int p) const;
    // Whether a packet read now is packet p: the same size at the same place in the file, or where
    // the container does not give the place (a parser's pieces of a program stream), the same
    // presentation time. The decoding time is not compared: after a seek a demuxer may guess it
    // anew for the first packets.
    bool matches(const AVPacket& packet, int p) const;
    // The packet that matches, or -1 (a piece of one, read right after a seek).
    int find(const AVPacket& packet) const;

    // Whether seeking lands on the packets of the index, as far as has been seen: a container
    // whose seeks do not (a stream that reads differently after one) is read from its start
    // instead, by every decoder from then on.
    bool seekingTrusted() const { return seekingTrusted_.load(std::memory_order_relaxed); }
    void distrustSeeking() const { seekingTrusted_.store(false, std::memory_order_relaxed); }

    // True when every picture shown is a keyframe: each decodes on its own.
    bool intraOnly() const { return intra_; }

    // True when the timestamps give the order of the pictures; otherwise they are numbered in the
    // order the decoder gives them out, which only a decode from the first packet knows.
    bool orderedByTimestamps() const { return ordered_; }

    // Set when reading stopped early at a damaged or truncated packet: the reason, with the
    // frames before it all usable.
    const std::string& damage() const { return damage_; }

    // The rate of the frames: constant, or when `variableRate` their average, the rate at which
    // they last as long as they do in the file.
    AVRational rate() const { return rate_; }
    bool variableRate() const { return variable_; }

private:
    void number(const AVStream& stream);
    void measureRate(const AVStream& stream);
    // Why the packets read end before the track does, by the container's own count or duration;
    // "" when they do not.
    std::string endsEarly(const AVStream& stream) const;

    std::vector<IndexedPacket> packets_;
    std::vector<int> frameToPacket_;
    std::vector<int> keys_;  // packet indices of the keyframes, ascending
    std::unordered_map<int64_t, int> byPos_;
    std::unordered_multimap<int64_t, int> byPts_;
    mutable std::atomic<bool> seekingTrusted_{true};
    bool ordered_ = true;
    bool intra_ = false;
    std::string damage_;
    AVRational rate_{25, 1};
    bool variable_ = false;
};

}  // namespace PellixHost
