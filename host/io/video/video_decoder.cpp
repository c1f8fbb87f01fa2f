#include "host/io/video/video_decoder.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "host/core/host_error.h"
#include "host/core/notices.h"
#include "host/io/video/video_input.h"

namespace PellixHost {

namespace {

constexpr int kSeekTries = 3;
// How many packets a demuxer may take after a seek to hand out one of the index.
constexpr int kSyncPackets = 256;
// How many groups of pictures before a seek's keyframe are decoded to tell the file's errors from
// those of the seek; beyond that, an error counts as the file's.
constexpr int kContextGroups = 4;

std::string codecDescription(const AVCodecParameters& p) {
    std::string text = avcodec_get_name(p.codec_id);
    if (p.codec_id == AV_CODEC_ID_NONE && p.codec_tag) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, p.codec_tag);
        text = "unknown, tag '" + std::string(tag) + "'";
    }
    return text;
}

// A decoder's message without the time it may end with, which is that of our numbering of the
// packets ("slice CRC mismatch 33B1466B!at 0.010000 seconds").
std::string cleanReason(const std::string& message) {
    static const std::string seconds = " seconds";
    size_t end = message.size();
    if (end >= seconds.size() && message.compare(end - seconds.size(), seconds.size(), seconds) == 0)
        end -= seconds.size();
    size_t start = end;
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(message[start - 1])) || message[start - 1] == '.'))
        --start;
    if (start == end || start < 3 || message.compare(start - 3, 3, "at ") != 0) return message;
    start -= 3;
    while (start > 0 && std::isspace(static_cast<unsigned char>(message[start - 1]))) --start;
    return message.substr(0, start);
}

// A concealing decoder's pictures start blank: a codec that leaves part of a damaged picture
// unwritten shows the same there whatever was decoded into the buffer before.
int blankBuffer(AVCodecContext* codec, AVFrame* picture, int flags) {
    const int r = avcodec_default_get_buffer2(codec, picture, flags);
    if (r < 0) return r;
    for (AVBufferRef* buffer : picture->buf)
        if (buffer) std::memset(buffer->data, 0, buffer->size);
    return 0;
}

}  // namespace

VideoDecoder::VideoDecoder(Av::InputPtr input, std::shared_ptr<VideoBytes> bytes, std::string name, int stream,
                           const VideoIndex& index, DamageMap& damage, Settings settings, std::string what)
    : input_(std::move(input)), bytes_(std::move(bytes)), name_(std::move(name)), stream_(stream), index_(index),
      damage_(damage), settings_(settings), what_(std::move(what)), packet_(Av::newPacket()),
      picture_(Av::newFrame()), out_(static_cast<size_t>(index.frames()), 0) {
    // The index has read the input it was given to its end; a decoder of its own starts fresh.
    fresh_ = !input_;
    if (!input_) reopen();
    openCodec();
}

VideoDecoder::~VideoDecoder() {
    // The codec's threads may log while they end.
    codec_.reset();
    Av::stopListening(*this);
}

void VideoDecoder::openCodec() {
    codec_.reset();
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
    // 0 leaves the count to the library: one more than the processors this process may run on, at
    // most 16. Measured here, that decodes H.264 fastest, alone and with filters after it (their
    // workers take the processors the decoder leaves idle): docs/performance.md, "Video files".
    codec_->thread_count = settings_.conceal ? 1 : settings_.threads > 0 ? settings_.threads : 0;
    // Frame threads would hold pictures back that a decoder which starts afresh at every picture
    // of a track of keyframes alone gives out at once.
    codec_->thread_type = FF_THREAD_SLICE | (frameThreadsAllowed_ && !index_.intraOnly() ? FF_THREAD_FRAME : 0);
    codec_->err_recognition |= AV_EF_CRCCHECK;
    if (settings_.conceal) {
        codec_->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
        codec_->get_buffer2 = &blankBuffer;
    } else {
        // A picture whose references are missing is held back rather than given out grey: after
        // a seek it is one of the pictures we skip, and elsewhere it is damage to report.
        codec_->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
    }
    codec_->flags2 &= ~AV_CODEC_FLAG2_SHOW_ALL;
    Av::listen(*codec_, *this);
    Av::forgetLogged();
    r = avcodec_open2(codec_.get(), codec, nullptr);
    if (r < 0) throw HostError(what_ + ": cannot start the " + codec->name + " decoder: " + Av::errorText(r));
    frameThreads_ = codec_->active_thread_type & FF_THREAD_FRAME;
    codecUnused_ = true;
    std::lock_guard<std::mutex> guard(logLock_);
    logged_.clear();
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
            } catch (const DamageSeen&) {
                // Which packet it was is known only without frame threads: the frames handed out
                // so far came before any sign of it, and the rest are decoded again.
                frameThreadsAllowed_ = false;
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
    // A concealing decoder's pictures are those of a fresh decoder from the frame's own keyframe.
    if (!reaches(n, start) || (settings_.conceal && start_ != start)) position(start);
    contextTries_ = 0;
    for (int attempt = 0;; ++attempt) {
        bool came = false;
        try {
            came = run(n, sink);
        } catch (const NeedContext&) {
            // An error in the first group of pictures after a seek may be the seek's doing (a
            // reference list that names pictures from before it): the group before gives it
            // what it refers to, and then says whether the error is the file's.
            ++contextTries_;
            position(index_.keyBefore(start_));
            continue;
        }
        if (came) {
            const auto damaged = affected_.find(n);
            if (damaged != affected_.end() && !settings_.conceal)
                throw DamagedFrame(what_, n, damage_.describe(n, damaged->second));
            return;
        }
        // Not out: an earlier keyframe may lead to it where this one did not (an open group
        // without a recovery point). Only then is the frame given up.
        const int earlier = attempt < kSeekTries ? index_.startPacket(n, start_) : -1;
        if (earlier < 0) {
            const std::string why = !readError_.empty() ? readError_ : decodeError_;
            throw HostError(what_ + ": frame " + std::to_string(n) + " cannot be decoded" +
                            (why.empty() ? std::string() : ": " + why));
        }
        position(earlier);
    }
}

int VideoDecoder::picturesHeld() const {
    return (frameThreads_ ? codec_->thread_count : 1) + std::max(codec_->has_b_frames, 0);
}

bool keyframesResetDecoder(const AVCodecParameters& codec) {
    switch (codec.codec_id) {
        case AV_CODEC_ID_FFV1:
        case AV_CODEC_ID_VP8:
        case AV_CODEC_ID_VP9:
        case AV_CODEC_ID_AV1: return true;
        default: break;
    }
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec.codec_id);
    return d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
}

std::optional<Damage> VideoDecoder::damageOf(int n) const {
    const auto it = affected_.find(n);
    return it == affected_.end() ? std::nullopt : std::optional<Damage>(it->second);
}

void VideoDecoder::position(int k) {
    positioned_ = false;
    // A fresh decoder, not a flushed one: some keep what they learnt of the stream (the MPEG-4
    // decoder its encoder's quirks, FFV1 the last picture it conceals from), and the frames of a
    // run are to depend on its keyframe alone, not on what the decoder saw before. One opened and
    // never fed (the decoder's first positioning) is already that: opening a frame-threaded codec
    // starts its threads, which takes a while.
    if (!codecUnused_) openCodec();
    draining_ = false;
    {
        std::lock_guard<std::mutex> guard(logLock_);
        logged_.clear();
    }
    lastSent_ = -1;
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
    try {
        skipTo(k);
    } catch (const HostError&) {
        // A demuxer may lose its way after a seek in a damaged file, differently after each
        // history of seeks: a fresh one reads from the start.
        if (!afterSeek_) throw;
        afterSeek_ = false;
        reopen();
        skipTo(k);
    }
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
        const bool drained = receive(n, sink, got);
        if (got) return true;
        if (ended_) return false;
        if (!held_ && !readPacket()) {
            feed(nullptr);
            ended_ = true;
            continue;
        }
        // At a keyframe that starts the decoder afresh anyway (every picture of a track of
        // keyframes alone; a closed keyframe of a codec whose keyframes reset it), a fresh decoder
        // takes over, as a seek to it would have it, rather than one that carries tables or
        // pictures over from before.
        const IndexedPacket& coming = index_.packets()[static_cast<size_t>(next_)];
        if (index_.orderedByTimestamps() && next_ != start_ && coming.key && coming.closed &&
            (index_.intraOnly() || keyframesResetDecoder(*input_->streams[stream_]->codecpar))) {
            if (!draining_) {
                feed(nullptr);
                draining_ = true;
                continue;
            }
            if (!drained) continue;
            restartAt(next_);
        }
        send(n, refused);
    }
}

int VideoDecoder::feed(const AVPacket* packet) {
    codecUnused_ = false;
    return avcodec_send_packet(codec_.get(), packet);
}

void VideoDecoder::restartAt(int k) {
    openCodec();
    draining_ = false;
    start_ = k;
    floor_ = index_.packets()[static_cast<size_t>(k)].floor;
    lastSent_ = -1;
}

void VideoDecoder::send(int n, bool& refused) {
    // The decoder hands each packet's presentation time on to the picture it holds; its index
    // says which frame that is.
    packet_->pts = next_;
    Av::forgetLogged();
    sending_.store(next_, std::memory_order_relaxed);
    const int r = feed(packet_.get());
    sending_.store(-1, std::memory_order_relaxed);
    if (r == AVERROR(EAGAIN)) {
        // Pictures to take out first; twice in a row with none taken is a decoder that stalls.
        if (refused) throw HostError(what_ + ": the decoder stopped taking data before frame " + std::to_string(n));
        refused = true;
        return;
    }
    refused = false;
    lastSent_ = next_;
    av_packet_unref(packet_.get());
    held_ = false;
    const int sent = next_++;
    if (r < 0) decodeError_ = Av::errorText(r);
    takeLogged();
    if (r < 0) damaged(sent, decodeError_, false);
}

bool VideoDecoder::receive(int n, const Sink& sink, bool& got) {
    for (;;) {
        const int r = avcodec_receive_frame(codec_.get(), picture_.get());
        takeLogged();
        if (r == AVERROR(EAGAIN)) return false;
        if (r == AVERROR_EOF) return true;
        if (r < 0) {
            decodeError_ = Av::errorText(r);
            damaged(-1, decodeError_, false);
            return true;
        }
        const int64_t id = picture_->pts;
        const int p = id >= 0 && static_cast<size_t>(id) < index_.packets().size() ? static_cast<int>(id) : -1;
        int f = -1;
        if (!index_.orderedByTimestamps()) {
            f = outputs_++;
            if (f >= index_.frames()) f = -1;
        } else if (p >= 0) {
            f = index_.packets()[static_cast<size_t>(p)].frame;
        }
        if ((picture_->flags & AV_FRAME_FLAG_CORRUPT) || picture_->decode_error_flags)
            damaged(p, "the decoder flagged the picture", false);
        if (f >= floor_) {
            out_[static_cast<size_t>(f)] = generation_;
            const std::optional<Damage> damage = p >= 0 ? pictureDamage(p, f) : std::nullopt;
            if (damage) affected_[f] = *damage;
            else affected_.erase(f);
            if (!damage || settings_.conceal) sink(f, *picture_);
            if (f == n) got = true;
        }
        av_frame_unref(picture_.get());
    }
}

std::optional<Damage> VideoDecoder::pictureDamage(int p, int f) const {
    if (!index_.orderedByTimestamps()) {
        // Numbered as they come out, so which pictures lead a keyframe is not known: the group
        // before the packet's own may hold what it refers to.
        const int key = index_.keyBefore(p + 1);
        const int before = key < 0 ? -1 : index_.keyBefore(key);
        return damage_.affecting(p, before >= 0 ? before : std::max(key, 0), 0);
    }
    const int start = index_.startPacket(f, INT_MAX);
    return damage_.affecting(p, start, index_.packets()[static_cast<size_t>(start)].floor);
}

bool VideoDecoder::leadingPicture(int p) const {
    if (p <= start_ || !index_.orderedByTimestamps()) return false;
    const int f = index_.packets()[static_cast<size_t>(p)].frame;
    return f >= 0 && f < floor_;
}

void VideoDecoder::damaged(int p, const std::string& reason, bool whileSending) {
    // The leading pictures of the keyframe a run starts at refer to pictures before it, which the
    // run does not have: what the codec says while it sets them up is expected, not damage.
    if (whileSending && leadingPicture(p)) return;
    if (p < 0) p = lastSent_;
    if (p < start_ || leadingPicture(p)) return;
    // Whatever it is, a sign within the first group after a seek is checked with the group before.
    const bool firstGroup = !index_.intraOnly() && index_.keyBefore(start_) >= 0 && index_.keyBefore(p + 1) == start_;
    if (firstGroup && contextTries_ < kContextGroups) throw NeedContext();
    // A frame-threaded decoder does not know which packet in flight it was.
    if (frameThreads_) throw DamageSeen();
    damage_.record(p, reason);
}

void VideoDecoder::takeLogged() {
    std::vector<std::pair<int, std::string>> messages;
    {
        std::lock_guard<std::mutex> guard(logLock_);
        messages.swap(logged_);
    }
    for (const auto& [p, message] : messages) damaged(p, cleanReason(message), p >= 0);
}

void VideoDecoder::logged(const std::string& message) {
    std::lock_guard<std::mutex> guard(logLock_);
    logged_.emplace_back(sending_.load(std::memory_order_relaxed), message);
}

}  // namespace PellixHost
