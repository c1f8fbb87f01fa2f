/*
 * Joins video segments into one track by copying their packets, without decoding or encoding. The
 * first segment defines the track: its codec parameters and frame rate set up the output stream
 * and the header is written then. Each later segment must match these before its packets are
 * copied. Times are counted in whole frames and shifted by next_, the number of frames already
 * joined, so segments have to be added in showing order, and finish() comes last to write the
 * trailer.
 */
#include "host/io/video/packet_join.h"

#include <cstring>

#include "host/core/host_error.h"
#include "host/io/video/av_support.h"
#include "host/io/video/muxer_output.h"
#include "host/io/video/video_input.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

std::string sizeText(const AVCodecParameters& p) { return std::to_string(p.width) + "x" + std::to_string(p.height); }
std::string rateText(AVRational r) { return std::to_string(r.num) + "/" + std::to_string(r.den) + " fps"; }

// What makes the video of a segment another than the first's, "" when nothing does. The
// codec's set-up (its extradata: FFV1's slices, H.264's parameter sets) must be the same bytes,
// since the joined track has one.
std::string difference(const AVCodecParameters& a, const AVCodecParameters& first) {
    if (a.codec_id != first.codec_id)
        return std::string("its codec is ") + avcodec_get_name(a.codec_id) + ", the first's " +
               avcodec_get_name(first.codec_id);
    if (a.width != first.width || a.height != first.height)
        return "its size is " + sizeText(a) + ", the first's " + sizeText(first);
    if (a.format != first.format)
        return "its pixel format is " + Av::pixelFormatName(a.format) + ", the first's " +
               Av::pixelFormatName(first.format);
    // With a size of 0 the pointers may be null, so memcmp runs only when there are bytes to
    // compare.
    if (a.extradata_size != first.extradata_size ||
        (a.extradata_size > 0 && std::memcmp(a.extradata, first.extradata, static_cast<size_t>(a.extradata_size)) != 0))
        return "its codec was set up otherwise (another encoder version or other encoder options)";
    if (a.field_order != first.field_order) return "its field order is another";
    if (a.color_range != first.color_range) return "its colour range is another";
    if (a.color_space != first.color_space || a.color_primaries != first.color_primaries || a.color_trc != first.color_trc)
        return "its colour tags (matrix, primaries, transfer) are others";
    if (a.chroma_location != first.chroma_location) return "its chroma siting is another";
    // Compared as fractions by value, so 2:2 and 1:1 count as the same aspect.
    if (av_cmp_q(a.sample_aspect_ratio, first.sample_aspect_ratio) != 0) return "its pixel aspect is another";
    return "";
}

class PacketJoiner {
public:
    PacketJoiner(OutputFile& out, const std::string& path) : muxer_(out, path), packet_(Av::newPacket()) {}

    void add(const std::string& path) {
        const std::string what = "the segment '" + path + "'";
        const Av::InputPtr input = openVideoInput(path, what);
        const int track = chooseVideoTrack(*input, -1, what);
        const AVStream& in = *input->streams[track];
        // The library's signature wants a non-const stream, hence the cast.
        const AVRational rate = av_guess_frame_rate(input.get(), const_cast<AVStream*>(&in), nullptr);
        if (rate.num <= 0 || rate.den <= 0) throw HostError(what + ": its frame rate is unknown");
        // A null out_ marks the first segment; from then on the output's own parameters serve as
        // the reference for comparison.
        if (!out_) {
            start(in, rate);
        } else {
            const std::string differs = difference(*in.codecpar, *out_->codecpar);
            if (!differs.empty()) throw HostError(what + " holds other video than the first segment: " + differs);
            if (av_cmp_q(rate, rate_) != 0)
                throw HostError(what + " holds other video than the first segment: its rate is " + rateText(rate) +
                                ", the first's " + rateText(rate_));
        }
        copyPackets(*input, in, what);
    }

    long long finish() {
        muxer_.finish();
        return frames_;
    }

private:
    void start(const AVStream& in, AVRational rate) {
        // Only a plain 0 means the codec is refused. A negative answer means the muxer cannot
        // tell, and the header write is left to decide.
        if (avformat_query_codec(&muxer_.format(), in.codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0)
            throw HostError(muxer_.name() + ": " + muxer_.containerName() + " cannot hold " +
                            avcodec_get_name(in.codecpar->codec_id) + " video");
        rate_ = rate;
        out_ = &muxer_.newStream();
        // Copies the extradata too, so the output stream does not depend on the first segment's
        // input staying open.
        const int r = avcodec_parameters_copy(out_->codecpar, in.codecpar);
        if (r < 0) throw std::bad_alloc();
        // The tag is the source container's name for the codec; the muxer picks its own.
        out_->codecpar->codec_tag = 0;
        // A wish only: writing the header may replace it with a time base the container prefers,
        // such as 1/1000. That is why copyPackets reads out_->time_base afresh instead of assuming
        // one frame per tick.
        out_->time_base = av_inv_q(rate);
        out_->avg_frame_rate = rate;
        out_->sample_aspect_ratio = in.sample_aspect_ratio;
        muxer_.start();
    }

    // Every time is taken to frames of the common rate and moved by the frames before the
    // segment, then put in the output's time base: the times one run would have written.
    void copyPackets(AVFormatContext& input, const AVStream& in, const std::string& what) {
        const AVRational frame = av_inv_q(rate_);
        // Rounding to the nearest frame undoes the coarse ticks of a container: at 24000/1001 fps
        // in milliseconds, 42 is 1.007 frames and becomes 1, 83 is 1.99 and becomes 2. PASS_MINMAX
        // lets AV_NOPTS_VALUE through unchanged, so the tests below still recognise it.
        const auto toFrames = [&](int64_t t) {
            return av_rescale_q_rnd(t, in.time_base, frame,
                                    static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        };
        long long count = 0;
        // `first` is the frame time of the opening keyframe, which need not be 0; `last` is the
        // highest frame shown so far, relative to it.
        int64_t first = 0, last = -1;
        for (;;) {
            Av::forgetLogged();
            const int r = av_read_frame(&input, packet_.get());
            if (r == AVERROR_EOF) break;
            if (r < 0) throw HostError(what + ": cannot read it: " + Av::errorText(r));
            if (packet_->stream_index != in.index) {
                // The packet object is reused, so its data must be released before the next read.
                av_packet_unref(packet_.get());
                continue;
            }
            const int64_t shown = toFrames(packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts);
            if (count == 0) {
                if (!(packet_->flags & AV_PKT_FLAG_KEY))
                    throw HostError(what + " does not start with a keyframe, so it cannot be joined without "
                                           "encoding it again");
                if (shown == AV_NOPTS_VALUE) throw HostError(what + ": its first picture has no time");
                first = shown;
            }
            // Packets arrive in decoding order, so a later one may be shown earlier than its
            // predecessor, but not before the opening keyframe: it would land among the frames of
            // the segment before.
            if (shown == AV_NOPTS_VALUE || shown < first)
                throw HostError(what + ": picture " + std::to_string(count) +
                                " is shown before its first keyframe, so the segment cannot be joined without "
                                "encoding it again");
            last = std::max(last, shown - first);
            // With 100 frames joined, `first` 0 and 25 fps, a time of 80 ms is frame 2, moves to
            // 102 and is written as 4080 in a 1/1000 time base. A decoding time may lie below
            // `first`: one frame before it gives 99, which runs on from the previous segment.
            const auto moved = [&](int64_t t) {
                return t == AV_NOPTS_VALUE ? t : av_rescale_q(toFrames(t) - first + next_, frame, out_->time_base);
            };
            packet_->pts = moved(packet_->pts);
            packet_->dts = moved(packet_->dts);
            packet_->duration = av_rescale_q(packet_->duration, in.time_base, out_->time_base);
            // The byte position belonged to the segment's file and means nothing in the output.
            packet_->pos = -1;
            packet_->stream_index = out_->index;
            ++count;
            Av::forgetLogged();
            // Takes over the packet's reference and leaves it blank, so no unref is needed before
            // the next read.
            const int w = av_interleaved_write_frame(&muxer_.context(), packet_.get());
            if (w < 0) muxer_.fail("cannot write to", w);
        }
        if (count == 0) throw HostError(what + " holds no frames");
        // Frames shown at 0, 3, 1, 2 give last 3 and count 4, which passes; 0, 1, 3 give last 3
        // and count 3, a gap, which throws. The advance of next_ by count relies on this.
        if (last + 1 != count)
            throw HostError(what + ": its " + std::to_string(count) + " pictures are not shown one after another (" +
                            std::to_string(last + 1) + " frame times from the first to the last)");
        next_ += count;
        frames_ += count;
    }

    MuxerOutput muxer_;
    Av::PacketPtr packet_;
    // Owned by the muxer's context; null until the first segment has been accepted.
    AVStream* out_ = nullptr;
    // Set with out_ by the first segment; the unit in which next_ is counted.
    AVRational rate_{0, 1};
    int64_t next_ = 0;  // the frame the next segment starts at
    long long frames_ = 0;
};

}  // namespace

// Returns the number of frames joined. A segment that cannot be joined throws out of the loop, and
// then no trailer is written.
long long joinPackets(const std::vector<std::string>& segments, OutputFile& out, const std::string& path) {
    PacketJoiner joiner(out, path);
    for (const std::string& segment : segments) joiner.add(segment);
    return joiner.finish();
}

}  // namespace PellixHost
