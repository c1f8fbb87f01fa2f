/*
 * Reads a whole video track packet by packet and turns decode order into numbered frames, so that
 * a frame can be traced back to its packet and to a keyframe to decode from. The constructor
 * records the packets, cuts off a damaged tail, sorts the pictures by presentation time, numbers
 * them and marks the keyframes, and measures the frame rate last because that needs the numbering.
 * The lookups then work on the finished tables: some lead from a frame to a starting keyframe,
 * others recognise a packet read again by its size, place and times.
 */
#include "host/io/video/video_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/core/host_error.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace PellixHost {

VideoIndex::VideoIndex(AVFormatContext& input, int stream, const std::string& what) {
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (static_cast<int>(i) != stream) input.streams[i]->discard = AVDISCARD_ALL;
    Av::PacketPtr packet = Av::newPacket();
    std::vector<bool> shown;  // a picture to count: not dropped by an edit list, not empty
    bool lastDamaged = false;
    for (;;) {
        Av::forgetLogged();
        const int r = av_read_frame(&input, packet.get());
        if (r == AVERROR_EOF) break;
        if (r < 0) {
            damage_ = Av::errorText(r);
            break;
        }
        // A demuxer may still hand out packets of other tracks; they are released here so that
        // packets_ numbers this track alone.
        if (packet->stream_index != stream) {
            av_packet_unref(packet.get());
            continue;
        }
        IndexedPacket entry;
        entry.pos = packet->pos;
        entry.pts = packet->pts;
        entry.dts = packet->dts;
        entry.duration = packet->duration;
        entry.size = packet->size;
        entry.key = packet->flags & AV_PKT_FLAG_KEY;
        // A packet the file ends inside is read short and flagged; one in the middle may still
        // decode, so only a damaged last packet ends the index.
        lastDamaged = packet->flags & AV_PKT_FLAG_CORRUPT;
        shown.push_back(!(packet->flags & AV_PKT_FLAG_DISCARD) && packet->size > 0);
        // emplace keeps the first packet recorded at a position, whereas byPts_ holds several for
        // one time. find() relies on that when the position alone does not lead to a match.
        if (entry.pos >= 0) byPos_.emplace(entry.pos, static_cast<int>(packets_.size()));
        byPts_.emplace(entry.pts, static_cast<int>(packets_.size()));
        packets_.push_back(entry);
        av_packet_unref(packet.get());
        // Stopping at 2^30 packets keeps packet and frame numbers within an int.
        if (packets_.size() >= static_cast<size_t>(1) << 30)
            throw HostError(what + ": more frames than this host can count");
    }
    // The dropped packet has to leave both lookup tables too, or find() could return an index past
    // the end of packets_. Several packets may share its time, so the loop erases just the entry
    // that carries the last index.
    if (lastDamaged) {
        if (packets_.back().pos >= 0) byPos_.erase(packets_.back().pos);
        const auto last = byPts_.equal_range(packets_.back().pts);
        for (auto it = last.first; it != last.second; ++it)
            if (it->second == static_cast<int>(packets_.size()) - 1) {
                byPts_.erase(it);
                break;
            }
        packets_.pop_back();
        shown.pop_back();
        if (damage_.empty()) damage_ = "the file ends inside a picture";
    }

    const AVStream& st = *input.streams[stream];
    // Asked only when reading gave no reason of its own, and after the damaged tail is gone, so
    // that the packets counted are the ones kept.
    if (damage_.empty()) damage_ = endsEarly(st);
    const auto firstKey = std::find_if(packets_.begin(), packets_.end(), [](const IndexedPacket& p) { return p.key; });
    if (firstKey == packets_.end()) {
        if (!damage_.empty())
            throw HostError(what + ": the file is damaged or truncated before its first frame: " + damage_);
        throw HostError(what + ": the video track has no frames");
    }
    const size_t first = static_cast<size_t>(firstKey - packets_.begin());
    for (size_t i = 0; i < packets_.size(); ++i)
        if (packets_[i].key) keys_.push_back(static_cast<int>(i));

    // The pictures shown, from the first keyframe on (what comes before it cannot be decoded).
    std::vector<int> candidates;
    for (size_t i = first; i < packets_.size(); ++i)
        if (shown[i]) candidates.push_back(static_cast<int>(i));
    // One missing time, or one repeated below, clears ordered_ and with it the steps that depend
    // on timestamps: the trimming, the floors and the closed flags.
    ordered_ = std::all_of(candidates.begin(), candidates.end(),
                           [&](int i) { return packets_[i].pts != AV_NOPTS_VALUE; });
    if (ordered_) {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](int a, int b) { return packets_[a].pts < packets_[b].pts; });
        for (size_t i = 1; i < candidates.size(); ++i)
            if (packets_[candidates[i]].pts == packets_[candidates[i - 1]].pts) ordered_ = false;
    }
    if (ordered_) {
        // Leading pictures of the first keyframe refer to pictures before it, which are not there.
        const int64_t start = packets_[first].pts;
        // With a first keyframe at time 3, followed in decode order by pictures at 1 and 2, those
        // two are dropped and the keyframe becomes frame 0.
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](int i) { return packets_[i].pts < start; }),
                         candidates.end());
        // When the file ends early, a picture the lost packets would have shown before the last
        // ones read leaves a gap: keep only what no lost packet can come before. A lost packet
        // is decoded after the last one read, so it is shown no earlier than that one's dts.
        if (!damage_.empty()) {
            // If the last packet has dts 5, pictures at 6 and 8 are dropped and those up to 5
            // stay, because a lost packet could still have been shown at 7.
            const IndexedPacket& last = packets_.back();
            const int64_t cutoff = last.dts != AV_NOPTS_VALUE ? last.dts : last.pts;
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [&](int i) { return packets_[i].pts > cutoff; }),
                             candidates.end());
        }
    }
    if (candidates.empty()) throw HostError(what + ": the video track has no frames that can be shown");
    intra_ = true;
    // The place in candidates becomes the frame number. Packets left out keep frame -1 but stay in
    // packets_, since other pictures may refer to them.
    for (size_t f = 0; f < candidates.size(); ++f) {
        packets_[candidates[f]].frame = static_cast<int>(f);
        frameToPacket_.push_back(candidates[f]);
        intra_ = intra_ && packets_[candidates[f]].key;
    }
    if (ordered_) {
        for (int k : keys_) {
            const int64_t t = packets_[k].pts;
            // A keyframe that is shown gets its own frame number as floor. A hidden one gets the
            // next frame shown from its time on, or the number of frames when none follows.
            const auto at = std::lower_bound(candidates.begin(), candidates.end(), t,
                                             [&](int i, int64_t v) { return packets_[i].pts < v; });
            packets_[k].floor = static_cast<int>(at - candidates.begin());
        }
        // A keyframe is closed when every picture shown before it is decoded before it.
        int before = 0, highest = -1;
        for (size_t i = 0; i < packets_.size(); ++i) {
            IndexedPacket& p = packets_[i];
            // Frame numbers are distinct, so both tests together mean that exactly frames 0 to
            // p.frame - 1 have been decoded. A keyframe shown as frame 12 but decoded after 10
            // pictures is open: frames 10 and 11 come after it in the file.
            if (p.key && p.frame >= 0) p.closed = before == p.frame && highest < p.frame;
            if (p.frame >= 0) {
                ++before;
                highest = std::max(highest, p.frame);
            }
        }
    }
    measureRate(st);
}

// An empty result also covers the cases where the header gives nothing to compare with or a packet
// has no presentation time.
std::string VideoIndex::endsEarly(const AVStream& st) const {
    if (st.nb_frames > 0 && packets_.size() < static_cast<size_t>(st.nb_frames))
        return "the file ends after " + std::to_string(packets_.size()) + " of the " + std::to_string(st.nb_frames) +
               " pictures its header lists";
    // Without a count, the track's duration: the stream's own, or the tag a Matroska muxer
    // writes ("00:00:02.400000000"). The file's duration is no measure, since audio may last
    // longer than video.
    double declared = st.duration > 0 ? static_cast<double>(st.duration) * av_q2d(st.time_base) : 0.0;
    // A readable tag replaces the stream's own duration: "00:00:02.400000000" gives 2.4 seconds.
    if (const AVDictionaryEntry* tag = av_dict_get(st.metadata, "DURATION", nullptr, 0)) {
        int h = 0, m = 0;
        double sec = 0;
        if (std::sscanf(tag->value, "%d:%d:%lf", &h, &m, &sec) == 3) declared = h * 3600.0 + m * 60.0 + sec;
    }
    if (declared <= 0 || packets_.empty()) return "";
    int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE;
    double interval = 0;
    for (const IndexedPacket& p : packets_) {
        if (p.pts == AV_NOPTS_VALUE) return "";
        if (first == AV_NOPTS_VALUE || p.pts < first) first = p.pts;
        // Packets come in decode order, so the earliest start and the latest end are searched for,
        // not taken from the first and last packet.
        if (end == AV_NOPTS_VALUE || p.pts + p.duration > end) end = p.pts + p.duration;
    }
    if (packets_.size() > 1) interval = static_cast<double>(end - first) / packets_.size() * av_q2d(st.time_base);
    const double read = static_cast<double>(end - first) * av_q2d(st.time_base);
    // The slack of one and a half pictures allows for a last packet without a duration. At 25
    // frames a second and 2.4 s declared, 2.36 s read passes (2.36 + 0.06), while 2.32 s is
    // reported (2.38 < 2.4).
    if (read + std::max(1.5 * interval, 0.002) >= declared) return "";
    char text[160];
    std::snprintf(text, sizeof text, "the pictures read last %.3f s of the %.3f s the file's header gives", read,
                  declared);
    return text;
}

// Passing an earlier result as `before` goes back one more group. With keyframes at packets 0 and
// 10, the second with floor 12, frame 11 stored at packet 12 starts from packet 0, because packet
// 10 is shown after it.
int VideoIndex::startPacket(int n, int before) const {
    if (!ordered_) return keys_.front() < before ? keys_.front() : -1;
    const int p = std::min(packetOf(n), before - 1);
    auto it = std::upper_bound(keys_.begin(), keys_.end(), p);
    while (it != keys_.begin()) {
        --it;
        if (packets_[*it].floor <= n) return *it;
    }
    return -1;
}

// The search is strict: when p is itself a keyframe, the one before it is returned.
int VideoIndex::keyBefore(int p) const {
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), p);
    return it == keys_.begin() ? -1 : *(it - 1);
}

// When both sides know the position it decides alone, after the size. Decoding times count only
// when both presentation times are missing. p must be a valid packet index.
bool VideoIndex::matches(const AVPacket& packet, int p) const {
    const IndexedPacket& e = packets_[static_cast<size_t>(p)];
    if (e.size != packet.size) return false;
    if (e.pos >= 0 && packet.pos >= 0) return e.pos == packet.pos;
    return e.pts == packet.pts && (e.pts != AV_NOPTS_VALUE || e.dts == packet.dts);
}

int VideoIndex::find(const AVPacket& packet) const {
    if (packet.pos >= 0) {
        const auto it = byPos_.find(packet.pos);
        if (it != byPos_.end() && matches(packet, it->second)) return it->second;
    }
    const auto same = byPts_.equal_range(packet.pts);
    for (auto it = same.first; it != same.second; ++it)
        if (matches(packet, it->second)) return it->second;
    return -1;
}

// Without usable times, or with a single frame, the first valid declared rate is taken; failing
// that, rate_ keeps its initial 25/1.
void VideoIndex::measureRate(const AVStream& st) {
    const AVRational declared[] = {st.avg_frame_rate, st.r_frame_rate};
    auto valid = [](AVRational r) { return r.num > 0 && r.den > 0; };
    const int n = frames();
    if (!ordered_ || n < 2) {
        for (AVRational r : declared)
            if (valid(r)) {
                rate_ = r;
                return;
            }
        return;
    }
    std::vector<int64_t> pts;
    for (int f = 0; f < n; ++f) pts.push_back(packets_[packetOf(f)].pts);
    const double mean = static_cast<double>(pts.back() - pts.front()) / (n - 1);
    // Timestamps in milliseconds step 33, 33, 34 at 29.97 frames a second: a tick either way is
    // still a constant rate.
    const double tolerance = std::max(1.0, mean * 0.002);
    // Each step is compared with the mean, not with the step before it, so one long pause is
    // enough to make the rate variable.
    for (int f = 1; f < n; ++f)
        if (std::fabs(static_cast<double>(pts[f] - pts[f - 1]) - mean) > tolerance) variable_ = true;
    const AVRational tb = st.time_base;
    if (!variable_)
        for (AVRational r : declared) {
            if (!valid(r)) continue;
            // The declared rate's frame period in ticks of the time base: 25/1 with a base of
            // 1/90000 gives 3600. A declared rate is used only if it agrees with the measured
            // mean, which keeps exact fractions such as 30000/1001.
            const double period = static_cast<double>(tb.den) * r.den / (static_cast<double>(tb.num) * r.num);
            if (std::fabs(period - mean) <= std::max(0.5, mean * 0.001)) {
                rate_ = r;
                return;
            }
        }
    // The last picture's duration belongs to the span when it is known. Frames at 0, 40 and 100 ms
    // with a last duration of 40 ms span 140 ms, so the rate is 3 / 0.14, about 21.4. Without that
    // duration, n frames cover only n - 1 intervals.
    const double span = static_cast<double>(pts.back() - pts.front()) + packets_[packetOf(n - 1)].duration;
    if (mean <= 0) return;
    const double seconds = span * tb.num / tb.den;
    rate_ = av_d2q(packets_[packetOf(n - 1)].duration > 0 ? n / seconds : (n - 1) / seconds, 1001000);
    if (!valid(rate_)) rate_ = AVRational{25, 1};
}

}  // namespace PellixHost
