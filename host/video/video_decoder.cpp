#include "host/video/video_decoder.h"

#include <algorithm>
#include <climits>
#include <thread>

#include "host/host_error.h"
#include "host/notices.h"
#include "host/video/video_input.h"

namespace PellixHost {

namespace {

constexpr int kSeekTries = 3;
// How many packets a demuxer may take after a seek to hand out one of the index.
constexpr int kSyncPackets = 256;

std::string codecDescription(const AVCodecParameters& p) {
    std::string text = avcodec_get_name(p.codec_id);
    if (p.codec_id == AV_CODEC_ID_NONE && p.codec_tag) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, p.codec_tag);
        text = "unknown, tag '" + std::string(tag) + "'";
    }
    return text;
}

}  // namespace

VideoDecoder::VideoDecoder(Av::InputPtr input, std::shared_ptr<VideoBytes> bytes, std::string name, int stream,
                           const VideoIndex& index, int threads, std::string what)
    : input_(std::move(input)), bytes_(std::move(bytes)), name_(std::move(name)), stream_(stream), index_(index), what_(std::move(what)),
      packet_(Av::newPacket()), picture_(Av::newFrame()), out_(static_cast<size_t>(index.frames()), 0) {
    // The index has read the input it was given to its end; a decoder of its own starts fresh.
    fresh_ = !input_;
    if (!input_) reopen();
    const AVStream& st = *input_->streams[stream_];
    const AVCodec* codec = avcodec_find_decoder(st.codecpar->codec_id);
    if (!codec)
        throw HostError(what_ + ": track " + std::to_string(stream_) +
                        " is video in a format that FFmpeg's libraries here cannot decode (" +
                        codecDescription(*st.codecpar) + ")");
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) throw std::bad_alloc();
    int r = avcodec_parameters_to_context(codec_.get(), st.codecpar);
    if (r < 0) throw HostError(what_ + ": cannot set up the " + codec->name + " decoder: " + Av::errorText(r));
    codec_->pkt_timebase = st.time_base;
    // The library would take a thread per processor (16 here); measured on a busy machine, 4 to
    // 8 decode H.264 fastest, and the workers need the rest for the filters.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    codec_->thread_count = threads > 0 ? threads : static_cast<int>(std::min(8u, processors));
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // A picture whose references are missing is held back rather than given out grey: after a
    // seek it is one of the pictures we skip, and elsewhere it is damage to report.
    codec_->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
    codec_->flags2 &= ~AV_CODEC_FLAG2_SHOW_ALL;
    Av::forgetLogged();
    r = avcodec_open2(codec_.get(), codec, nullptr);
    if (r < 0) throw HostError(what_ + ": cannot start the " + codec->name + " decoder: " + Av::errorText(r));
}

const std::string& VideoDecoder::damageOf(int n) const {
    static const std::string none;
    const auto it = damaged_.find(n);
    return it == damaged_.end() ? none : it->second;
}

bool VideoDecoder::reaches(int n, int start) const {
    if (!positioned_ || ended_) return false;
    if (!index_.orderedByTimestamps()) return outputs_ <= n;
    return start <= next_ && n >= floor_ && out_[static_cast<size_t>(n)] != generation_;
}

void VideoDecoder::decode(int n, const Sink& sink) {
    try {
        for (;;) {
            try {
                decodeFrom(n, sink);
                return;
            } catch (const SeekMismatch&) {
                // The packets after a seek are not those of the index: from now on every decoder
                // of the file finds its frames from the start, which is slow but exact.
                index_.distrustSeeking();
                notice(what_ + ": the packets read after a seek in this file differ from those read in order; "
                               "frames are found by reading from its start, so going back is slow");
                positioned_ = false;
            }
        }
    } catch (...) {
        positioned_ = false;
        throw;
    }
}

void VideoDecoder::decodeFrom(int n, const Sink& sink) {
    const int start = index_.startPacket(n, INT_MAX);
    if (start < 0) throw HostError(what_ + ": frame " + std::to_string(n) + " has no keyframe before it");
    if (!reaches(n, start)) position(start);
    for (int attempt = 0;; ++attempt) {
        const bool came = run(n, sink);
        if (came && damageOf(n).empty()) return;
        // Not out, or out damaged: an earlier keyframe may lead to it where this one did not
        // (an open group without a recovery point). Only then is the frame given up.
        const int earlier = attempt < kSeekTries ? index_.startPacket(n, start_) : -1;
        if (earlier < 0) {
            std::string why = came ? damageOf(n) : !readError_.empty() ? readError_ : decodeError_;
            throw HostError(what_ + ": frame " + std::to_string(n) + " cannot be decoded" +
                            (why.empty() ? std::string() : ": " + why));
        }
        position(earlier);
    }
}

void VideoDecoder::position(int k) {
    positioned_ = false;
    avcodec_flush_buffers(codec_.get());
    ended_ = false;
    readError_.clear();
    decodeError_.clear();
    if (++generation_ == 0) {
        std::fill(out_.begin(), out_.end(), 0);
        generation_ = 1;
    }
    start_ = k;
    floor_ = index_.orderedByTimestamps() ? index_.packets()[static_cast<size_t>(k)].floor : 0;
    outputs_ = 0;
    const auto& packets = index_.packets();
    bool placed = false;
    afterSeek_ = false;
    if (fresh_ && index_.keyBefore(k) < 0) {
        // A file just opened reads on from its first packet to the first keyframe; to any
        // other, a seek is quicker.
        next_ = 0;
        held_ = false;
        placed = true;
    } else if (index_.seekingTrusted()) {
        for (int key = k, tries = 0; key >= 0 && tries < kSeekTries && !placed; key = index_.keyBefore(key), ++tries) {
            const IndexedPacket& p = packets[static_cast<size_t>(key)];
            const int64_t ts = p.dts != AV_NOPTS_VALUE ? p.dts : p.pts;
            if (ts == AV_NOPTS_VALUE) break;
            if (av_seek_frame(input_.get(), stream_, ts, AVSEEK_FLAG_BACKWARD) < 0) break;
            const int j = keyframeAfterSeek(k);
            if (j >= 0) {
                next_ = j;
                held_ = true;
                placed = afterSeek_ = true;
            }
        }
    }
    if (!placed) reopen();
    fresh_ = false;
    skipTo(k);
    positioned_ = true;
}

int VideoDecoder::keyframeAfterSeek(int k) {
    // A demuxer that seeks to a place in the middle of a packet (a program stream's parser) hands
    // out pieces of packets until it finds its feet: those match no packet and are passed over.
    for (int read = 0; read < kSyncPackets && readRaw(); ++read) {
        const int j = index_.find(*packet_);
        if (j < 0) continue;
        if (j > k) return -1;
        if (index_.packets()[static_cast<size_t>(j)].key) return j;
    }
    return -1;
}

void VideoDecoder::reopen() {
    input_.reset();
    input_ = openVideoInput(bytes_, name_, what_);
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_) input_->streams[i]->discard = AVDISCARD_ALL;
    next_ = 0;
    held_ = false;
}

bool VideoDecoder::readRaw() {
    av_packet_unref(packet_.get());
    for (;;) {
        Av::forgetLogged();
        const int r = av_read_frame(input_.get(), packet_.get());
        if (r < 0) {
            if (r != AVERROR_EOF) readError_ = Av::errorText(r);
            return false;
        }
        if (packet_->stream_index == stream_) return true;
        av_packet_unref(packet_.get());
    }
}

bool VideoDecoder::readPacket() {
    if (static_cast<size_t>(next_) >= index_.packets().size() || !readRaw()) return false;
    if (!index_.matches(*packet_, next_)) {
        if (afterSeek_) throw SeekMismatch();
        const int j = index_.find(*packet_);
        if (j < 0) throw HostError(what_ + ": the file reads differently now from when it was opened (has it changed?)");
        next_ = j;
    }
    held_ = true;
    return true;
}

void VideoDecoder::skipTo(int k) {
    while (!held_ || next_ < k) {
        if (held_) ++next_, held_ = false;
        if (!readPacket())
            throw HostError(what_ + ": cannot read up to packet " + std::to_string(k) + " of the track" +
                            (readError_.empty() ? std::string() : ": " + readError_));
    }
}

bool VideoDecoder::run(int n, const Sink& sink) {
    bool got = false, refused = false;
    for (;;) {
        receive(n, sink, got);
        if (got) return true;
        if (ended_) return false;
        if (!held_ && !readPacket()) {
            avcodec_send_packet(codec_.get(), nullptr);
            ended_ = true;
            continue;
        }
        // The decoder hands each packet's presentation time on to the picture it holds; its
        // index says which frame that is.
        packet_->pts = next_;
        Av::forgetLogged();
        const int r = avcodec_send_packet(codec_.get(), packet_.get());
        if (r == AVERROR(EAGAIN)) {
            // Pictures to take out first; twice in a row with none taken is a decoder that stalls.
            if (refused) throw HostError(what_ + ": the decoder stopped taking data before frame " + std::to_string(n));
            refused = true;
            continue;
        }
        refused = false;
        if (r < 0) {
            const int f = index_.packets()[static_cast<size_t>(next_)].frame;
            decodeError_ = Av::errorText(r);
            if (f >= 0) damaged_[f] = decodeError_;
        }
        av_packet_unref(packet_.get());
        held_ = false;
        ++next_;
    }
}

void VideoDecoder::receive(int n, const Sink& sink, bool& got) {
    for (;;) {
        const int r = avcodec_receive_frame(codec_.get(), picture_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
        if (r < 0) {
            decodeError_ = Av::errorText(r);
            return;
        }
        const int64_t id = picture_->pts;
        int f = -1;
        if (!index_.orderedByTimestamps()) {
            f = outputs_++;
            if (f >= index_.frames()) f = -1;
        } else if (id >= 0 && static_cast<size_t>(id) < index_.packets().size()) {
            f = index_.packets()[static_cast<size_t>(id)].frame;
        }
        if (f >= floor_) {
            out_[static_cast<size_t>(f)] = generation_;
            if ((picture_->flags & AV_FRAME_FLAG_CORRUPT) || picture_->decode_error_flags) {
                damaged_[f] = "the decoder found the picture damaged";
            } else {
                damaged_.erase(f);
                sink(f, *picture_);
            }
            if (f == n) got = true;
        }
        av_frame_unref(picture_.get());
    }
}

}  // namespace PellixHost
