/*
 * Moves audio packets from a source file into an output's muxer without decoding them. The
 * constructor finds out by a trial header which tracks the container takes and adds an output
 * stream for each, so it has to run before the real header is written, and copyUntil after it.
 * copyUntil pulls packets through read(), which holds one packet at a time; a packet that begins
 * too late stays held for the next call.
 */
#include "host/io/video/audio_copier.h"

#include <climits>
#include <memory>
#include <vector>

#include "host/core/host_error.h"
#include "host/core/notices.h"
#include "host/io/video/video_input.h"

namespace PellixHost {

namespace {

// Claims every byte as written, so the trial header meets no write error.
int discard(void*, uint8_t*, int size) { return size; }
// A trial file goes back as a real one would (MP4 does only where it can).
int64_t seekNowhere(void*, int64_t offset, int whence) { return whence & AVSEEK_SIZE ? -1 : offset; }

// Whether the container takes a track of the file's: first what it says of the codec, then the
// start of a file of its kind with the tracks `muxer` has so far and this one, written nowhere,
// since muxers check more than the codec when they start (QuickTime takes FLAC only in MP4).
bool takes(const AVFormatContext& muxer, const AVStream& track) {
    const AVOutputFormat& format = *muxer.oformat;
    // The query gives 0 for a codec the container refuses and a negative number when it cannot
    // tell. Only 0 decides here; the trial header settles the rest.
    if (avformat_query_codec(&format, track.codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0) return false;
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, const_cast<AVOutputFormat*>(&format), nullptr, nullptr) < 0 || !raw)
        return false;
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> trial(raw, avformat_free_context);
    std::vector<const AVStream*> streams(muxer.streams, muxer.streams + muxer.nb_streams);
    streams.push_back(&track);
    for (const AVStream* s : streams) {
        AVStream* copy = avformat_new_stream(trial.get(), nullptr);
        if (!copy || avcodec_parameters_copy(copy->codecpar, s->codecpar) < 0) return false;
        // The new track's tag comes from another container and could get it refused. The tracks
        // already in the muxer keep the tags they have there.
        if (s == &track) copy->codecpar->codec_tag = 0;
        copy->time_base = s->time_base;
    }
    constexpr int kBytes = 4096;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBytes));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBytes, 1, nullptr, nullptr, &discard, &seekNowhere) : nullptr;
    if (!io) {
        av_free(buffer);
        return false;
    }
    // Some muxers will not start on an output that cannot seek, so the trial gives the real
    // output's answer.
    io->seekable = muxer.pb ? muxer.pb->seekable : 0;
    trial->pb = io;
    Av::forgetLogged();
    const bool started = avformat_write_header(trial.get(), nullptr) >= 0;
    // The deleter of `trial` frees only the format context, so the I/O context is detached and
    // freed here. The buffer is freed through io->buffer because the library may have replaced the
    // one it was given.
    trial->pb = nullptr;
    av_freep(&io->buffer);
    avio_context_free(&io);
    return started;
}

// Stricter than takes(): only a definite yes counts, since the answer becomes a suggestion to the
// user.
bool takesCodec(const AVOutputFormat& format, AVCodecID codec) {
    return avformat_query_codec(&format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

}  // namespace

AudioCopier::AudioCopier(MuxerOutput& muxer, const AudioCopy& copy)
    : muxer_(muxer), copy_(copy), packet_(Av::newPacket()) {
    const std::string& path = copy_.source->path;
    input_ = openVideoInput(path, "the audio of '" + path + "'");
    std::string left;  // the tracks the container does not take
    std::vector<bool> wanted(input_->nb_streams, false);
    for (const int track : copy_.source->tracks) {
        // A track number that the reopened file does not have is passed over silently.
        if (track < 0 || static_cast<unsigned>(track) >= input_->nb_streams) continue;
        const AVStream& in = *input_->streams[track];
        const AVCodecID codec = in.codecpar->codec_id;
        if (in.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (!takes(muxer_.context(), in)) {
            left += (left.empty() ? "" : ", ") + std::string("track ") + std::to_string(track) + " (" +
                    avcodec_get_name(codec) + ")";
            continue;
        }
        AVStream& out = muxer_.newStream();
        if (avcodec_parameters_copy(out.codecpar, in.codecpar) < 0) throw std::bad_alloc();
        // The tag is the file's container's name for the codec; the muxer picks its own.
        out.codecpar->codec_tag = 0;
        // Only a proposal: the muxer may set another time base when it writes its header.
        out.time_base = in.time_base;
        out.disposition = in.disposition;
        av_dict_copy(&out.metadata, in.metadata, 0);
        tracks_.emplace_back(track, &out);
        wanted[static_cast<size_t>(track)] = true;
    }
    // The demuxer is asked to drop what is not copied, the video above all, so that read() need
    // not go through it.
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (!wanted[i]) input_->streams[i]->discard = AVDISCARD_ALL;
    if (!left.empty()) {
        const AVOutputFormat* matroska = av_guess_format("matroska", nullptr, nullptr);
        // The hint needs an output that is not Matroska already, and a yes for the codec of each
        // listed track the file has, not just of those left out.
        bool mkv = matroska && &muxer_.format() != matroska;
        for (const int track : copy_.source->tracks)
            if (static_cast<unsigned>(track) < input_->nb_streams)
                mkv = mkv && takesCodec(*matroska, input_->streams[track]->codecpar->codec_id);
        notice(muxer_.name() + ": " + muxer_.containerName() + " does not take the audio of '" + path + "', " + left +
               ", which is left out" + (mkv ? "; .mkv takes it" : "") + " (--no-audio leaves the audio out without this note)");
    }
}

// At 25/1 frames per second, 50 frames end at 50 * 1000000 * 1 / 25 = 2000000; at 30000/1001, 30
// frames end at 1001000.
int64_t AudioCopier::endOfFrames(int64_t frames) const {
    const AudioSource& s = *copy_.source;
    return av_rescale(frames, static_cast<int64_t>(AV_TIME_BASE) * s.fpsDenominator, s.fpsNumerator);
}

// A packet still held is offered again without reading. The end of the file and an error both set
// ended_, so later calls stop at once and the notice is given once.
bool AudioCopier::read() {
    if (held_) return true;
    if (ended_ || tracks_.empty()) return false;
    av_packet_unref(packet_.get());
    Av::forgetLogged();
    const int r = av_read_frame(input_.get(), packet_.get());
    if (r < 0) {
        ended_ = true;
        if (r != AVERROR_EOF)
            notice(muxer_.name() + ": the audio of '" + copy_.source->path + "' ends early, where it cannot be read: " +
                   Av::errorText(r));
        return false;
    }
    held_ = true;
    return true;
}

// Packets keep the file's order, so the first one that begins at or after `until` stops the
// copying for every track.
void AudioCopier::copyUntil(int64_t until) {
    while (read()) {
        AVStream* out = nullptr;
        for (const auto& [in, o] : tracks_)
            if (in == packet_->stream_index) out = o;
        // A demuxer may still deliver a track it was asked to discard. Unless held_ is cleared,
        // read() would offer the same packet for ever.
        if (!out) {
            held_ = false;
            continue;
        }
        const AVRational base = input_->streams[packet_->stream_index]->time_base;
        // A packet with neither time cannot be compared with `until`, so it is copied right away.
        const int64_t ts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        // The output's time 0 is the file's frame 0.
        const int64_t shift = av_rescale_q(copy_.source->videoStart, AV_TIME_BASE_Q, base);
        // With videoStart 500000 and a base of 1/48000, shift is 24000, and a packet at 96000
        // begins at 1500000 in the output. For `until` 1500000 it is not copied yet: held_ stays
        // true and its times stay untouched for the next call.
        if (ts != AV_NOPTS_VALUE && until != INT64_MAX && av_rescale_q(ts - shift, base, AV_TIME_BASE_Q) >= until) return;
        if (packet_->pts != AV_NOPTS_VALUE) packet_->pts -= shift;
        if (packet_->dts != AV_NOPTS_VALUE) packet_->dts -= shift;
        // The shift is in the file's time base, so it is taken off before this conversion.
        // out->time_base is read only now, when the header has fixed it.
        av_packet_rescale_ts(packet_.get(), base, out->time_base);
        packet_->stream_index = out->index;
        // The byte position belonged to the source file; -1 means unknown.
        packet_->pos = -1;
        // Cleared before the write, because the call below takes over the packet's data whether or
        // not it succeeds.
        held_ = false;
        Av::forgetLogged();
        const int w = av_interleaved_write_frame(&muxer_.context(), packet_.get());
        if (w < 0) muxer_.fail("cannot write the audio to", w);
    }
}

}  // namespace PellixHost
