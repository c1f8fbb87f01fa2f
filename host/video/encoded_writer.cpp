/*
 * Encodes a clip's frames with FFmpeg's libraries and writes them, inside a container, to an
 * already open output. The constructor picks the container from the path, then chooses and opens
 * the encoder and ties the muxer's output to callbacks on the OutputFile; nothing is written yet.
 * Each frame is converted if needed, sent to the encoder, and the packets that are ready go to the
 * muxer. The header is written with the first frame, and finishing flushes the encoder before the
 * trailer. Any failure along this path is remembered, and the writer then refuses further work.
 */
#include "host/video/encoded_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "host/host_error.h"
#include "host/notices.h"
#include "host/video/av_support.h"
#include "host/video/picture_format.h"
#include "host/video/scaler.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

constexpr int kIoBufferBytes = 1 << 16;

struct MuxerFreer {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct IoFreer {
    void operator()(AVIOContext* io) const {
        // The buffer is freed through the context, not through the pointer first allocated,
        // because the library may have replaced it with another. avio_context_free does not free
        // it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// The encoders a container's name implies, best first: lossless FFV1 where the container takes
// it, H.264 for the containers players expect it in, else what the muxer itself prefers.
std::vector<std::string> defaultEncoders(const std::string& ext, const AVOutputFormat& muxer) {
    if (ext == "mkv" || ext == "nut" || ext == "avi") return {"ffv1"};
    if (ext == "mp4" || ext == "mov") return {"libx264", "mpeg4"};
    const AVCodec* codec = avcodec_find_encoder(muxer.video_codec);
    // With no encoder for the muxer's preferred codec, the codec's own name is returned, so that
    // the lookup in chooseEncoder fails with a name to show in its message.
    return {codec ? codec->name : avcodec_get_name(muxer.video_codec)};
}

AVFieldOrder fieldOrderOf(FieldOrder order) {
    switch (order) {
        case FieldOrder::Progressive: return AV_FIELD_PROGRESSIVE;
        case FieldOrder::TopFirst: return AV_FIELD_TT;
        case FieldOrder::BottomFirst: return AV_FIELD_BB;
        default: return AV_FIELD_UNKNOWN;
    }
}

AVChromaLocation chromaLocationOf(ChromaSiting siting) {
    switch (siting) {
        case ChromaSiting::C420mpeg2: return AVCHROMA_LOC_LEFT;
        case ChromaSiting::C420jpeg: return AVCHROMA_LOC_CENTER;
        case ChromaSiting::C420paldv: return AVCHROMA_LOC_TOPLEFT;
        default: return AVCHROMA_LOC_UNSPECIFIED;
    }
}

// Holds the state of one encoded output. Calls must follow one another, since the encoder, the
// packet, the picture and the frame count are shared by all of them.
class EncodedWriter : public VideoWriter {
public:
    // The order matters: openEncoder reads the muxer's flags, and the track's parameters are
    // copied from the opened encoder, which by then has filled in its extra data. If a step
    // throws, the members already set release what they hold.
    EncodedWriter(OutputFile& out, const std::string& path, const VideoInfo& vi, const EncoderSettings& settings)
        : out_(out), name_("'" + path + "'"), vi_(vi), picture_(Av::newFrame()), packet_(Av::newPacket()) {
        Av::captureLibraryLog();
        const std::string ext = outputExtension(path);
        AVFormatContext* raw = nullptr;
        avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str());
        if (!raw)
            throw HostError(name_ + ": no container is known by the extension ." + ext +
                            "; name the output .mkv, .nut or .avi (FFV1), .mp4 or .mov (H.264), or .y4m or - "
                            "(YUV4MPEG2)");
        // Owned from here on, so the refusals below cannot leak it.
        muxer_.reset(raw);
        const AVOutputFormat& muxer = *muxer_->oformat;
        if (muxer.flags & AVFMT_NOFILE)
            throw HostError(name_ + ": ." + ext + " names the " + muxer.name +
                            " writer, which makes files of its own (for one picture, use pellix snapshot)");
        if (muxer.video_codec == AV_CODEC_ID_NONE)
            throw HostError(name_ + ": the " + muxer.long_name + " container (." + ext + ") holds no video");
        const AVCodec* encoder = chooseEncoder(ext, muxer, settings);
        openEncoder(*encoder, settings);
        stream_ = avformat_new_stream(muxer_.get(), nullptr);
        if (!stream_) throw std::bad_alloc();
        // Only a wish: the muxer may choose another time base when it writes the header, which is
        // why drain rescales the timestamps.
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;
        stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;
        const int r = avcodec_parameters_from_context(stream_->codecpar, codec_.get());
        if (r < 0) throw HostError(name_ + ": cannot set up the track: " + Av::errorText(r));
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
        if (!buffer) throw std::bad_alloc();
        AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &writeOut, &seekOut);
        if (!io) {
            // No context owns the buffer yet, so it has to be freed by hand here; after this point
            // IoFreer does it.
            av_free(buffer);
            throw std::bad_alloc();
        }
        io_.reset(io);
        // A pipe cannot go back; the containers that must (MP4 fills in its index at the end)
        // say so when the header is written.
        io_->seekable = out_.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
        muxer_->pb = io_.get();
    }

    // The frame number passed in is ignored. Frames are numbered in the order they arrive, so the
    // caller must hand them over in clip order.
    void writeFrame(int, const VideoFrame& frame) override {
        guarded([&] {
            if (!started_) start();
            fillPicture(frame);
            // Must follow fillPicture, whose av_frame_unref resets the timestamp. The time base is
            // one frame long, so the count itself is the timestamp.
            picture_->pts = frames_;
            Av::forgetLogged();
            const int r = avcodec_send_frame(codec_.get(), picture_.get());
            if (r < 0)
                throw HostError("cannot encode frame " + std::to_string(frames_) + " into " + name_ + ": " +
                                Av::errorText(r));
            ++frames_;
            drain();
        });
    }

    void finish() override {
        guarded([&] {
            // A clip that gave no frames still gets its header, which has to precede the trailer.
            if (!started_) start();
            // A null frame tells the encoder that no more will come. It then releases the packets
            // it held back, and drain runs until AVERROR_EOF instead of AVERROR(EAGAIN).
            avcodec_send_frame(codec_.get(), nullptr);
            drain();
            Av::forgetLogged();
            const int r = av_write_trailer(muxer_.get());
            if (r < 0) fail("cannot finish", r);
            // The trailer's last bytes may still sit in the buffer. avio_flush returns nothing, so
            // a write that fails now shows only in the context's error field.
            avio_flush(io_.get());
            if (io_->error < 0) fail("cannot finish", io_->error);
            finished_ = true;
        });
    }

    // Finishes what has been written so far, and tells whether the output is complete. After a
    // finish it does nothing more, so the trailer is not written twice; after a failure it does
    // not try. Only a HostError becomes false, other exceptions pass through.
    bool closeEarly() override {
        if (finished_) return true;
        if (failed_) return false;
        try {
            finish();
            return true;
        } catch (const HostError&) {
            return false;
        }
    }

private:
    const AVCodec* chooseEncoder(const std::string& ext, const AVOutputFormat& muxer, const EncoderSettings& settings) {
        const std::string container = std::string("the ") + muxer.long_name + " container (." + ext + ")";
        if (!settings.codec.empty()) {
            const AVCodec* named = avcodec_find_encoder_by_name(settings.codec.c_str());
            if (!named)
                throw HostError("--codec: FFmpeg's libraries here have no encoder named '" + settings.codec + "'");
            if (named->type != AVMEDIA_TYPE_VIDEO)
                throw HostError("--codec: '" + settings.codec + "' does not encode video");
            // Only 0 is a definite no. A negative answer means that the muxer cannot tell, and the
            // encoder is then let through.
            if (avformat_query_codec(&muxer, named->id, FF_COMPLIANCE_NORMAL) == 0)
                throw HostError("--codec: " + container + " cannot hold " + avcodec_get_name(named->id) + " video");
            return named;
        }
        const std::vector<std::string> wanted = defaultEncoders(ext, muxer);
        for (const std::string& name : wanted) {
            const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
            if (!codec) continue;
            // Reached when an earlier choice is absent: for .mp4 without libx264, the loop goes on
            // to mpeg4 and the user is told of the change.
            if (name != wanted.front())
                notice(wanted.front() + " is not in FFmpeg's libraries here; " + name_ + " is written with " + name +
                       " at its highest quality");
            return codec;
        }
        throw HostError(name_ + ": FFmpeg's libraries here have no encoder for " + container + " (tried " +
                        wanted.front() + "); name one with --codec");
    }

    // Sets every property of the encoder before avcodec_open2, which reads them as it opens. The
    // pixel format chosen here also decides whether fillPicture converts.
    void openEncoder(const AVCodec& encoder, const EncoderSettings& settings) {
        codec_.reset(avcodec_alloc_context3(&encoder));
        if (!codec_) throw std::bad_alloc();
        const ClipPictureFormat& ours = clipFormatOf(vi_.format);
        // The encoder takes our planes, or the nearest it has, converted to as each frame comes.
        AVPixelFormat pixels = ours.pixels;
        // An encoder without a list does not say what it takes, so the clip's own format is tried
        // and avcodec_open2 has the last word.
        if (encoder.pix_fmts) {
            bool takes = false;
            for (const AVPixelFormat* p = encoder.pix_fmts; *p != AV_PIX_FMT_NONE; ++p) takes = takes || *p == pixels;
            if (!takes) {
                // Picks the listed format that loses least from ours; the 0 says that there is no
                // alpha to keep.
                pixels = avcodec_find_best_pix_fmt_of_list(encoder.pix_fmts, ours.pixels, 0, nullptr);
                notice(std::string(encoder.name) + " does not take " + describeClipFormat(ours) + "; " + name_ +
                       " gets the frames converted to " + Av::pixelFormatName(pixels));
                converter_ = std::make_unique<Scaler>();
            }
        }
        codec_->pix_fmt = pixels;
        codec_->width = vi_.width;
        codec_->height = vi_.height;
        codec_->framerate = AVRational{static_cast<int>(vi_.fpsNumerator), static_cast<int>(vi_.fpsDenominator)};
        // One tick per frame: 30000/1001 frames per second gives a time base of 1001/30000, so
        // frame 3 has timestamp 3.
        codec_->time_base = av_inv_q(codec_->framerate);
        // If either number is zero the shape of the pixels is not known, and the encoder's
        // default, also unknown, is kept.
        if (vi_.aspectNumerator && vi_.aspectDenominator)
            codec_->sample_aspect_ratio =
                AVRational{static_cast<int>(vi_.aspectNumerator), static_cast<int>(vi_.aspectDenominator)};
        codec_->field_order = fieldOrderOf(vi_.fieldOrder);
        if (vi_.fieldOrder == FieldOrder::TopFirst || vi_.fieldOrder == FieldOrder::BottomFirst)
            codec_->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        codec_->color_range = vi_.range == ColorRange::Full      ? AVCOL_RANGE_JPEG
                              : vi_.range == ColorRange::Limited ? AVCOL_RANGE_MPEG
                                                                 : AVCOL_RANGE_UNSPECIFIED;
        codec_->chroma_sample_location = chromaLocationOf(vi_.siting);
        // Zero lets the library choose the number of threads.
        codec_->thread_count = 0;
        // Such containers keep the codec's headers once, in their own header, rather than in the
        // packets. The flag has to be set before the encoder opens.
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        // Our defaults first, the user's settings over them.
        AVDictionary* options = nullptr;
        const std::string name = encoder.name;
        if (name == "libx264") {
            av_dict_set(&options, "crf", "18", 0);
            av_dict_set(&options, "preset", "medium", 0);
        } else if (name == "ffv1") {
            // Slices, so that it can use threads; every picture a keyframe, so that a reader
            // decodes any frame alone (and VideoSource several at once).
            av_dict_set(&options, "level", "3", 0);
            av_dict_set(&options, "g", "1", 0);
        } else if (name == "mpeg4" && settings.options.empty()) {
            // A fixed quantizer of 2, in the library's lambda units, instead of a target bit rate.
            // Any option from the user turns this default off, as it could conflict with a bit
            // rate they ask for.
            codec_->flags |= AV_CODEC_FLAG_QSCALE;
            codec_->global_quality = 2 * FF_QP2LAMBDA;
        }
        // A negative crf means none was given. Later entries replace earlier ones with the same
        // key, so --crf 23 overrides the 18 above, and a crf among the encoder options overrides
        // both.
        if (settings.crf >= 0) av_dict_set(&options, "crf", std::to_string(settings.crf).c_str(), 0);
        for (const auto& [key, value] : settings.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
        Av::forgetLogged();
        const int r = avcodec_open2(codec_.get(), &encoder, &options);
        std::string unknown;
        // avcodec_open2 takes out the options it used, so what remains in the dictionary is what
        // the encoder did not know. The names are copied before the dictionary is freed, and it is
        // freed before anything throws.
        for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(options, "", e, AV_DICT_IGNORE_SUFFIX));)
            unknown += (unknown.empty() ? "'" : ", '") + std::string(e->key) + "'";
        av_dict_free(&options);
        if (r < 0) throw HostError("cannot open the " + name + " encoder for " + name_ + ": " + Av::errorText(r));
        if (!unknown.empty()) {
            // The quotes are part of the search, so that a longer name containing crf does not
            // match.
            if (settings.crf >= 0 && unknown.find("'crf'") != std::string::npos)
                throw HostError("--crf: the " + name + " encoder has no crf setting (libx264 has one)");
            throw HostError("--encoder-option: the " + name + " encoder has no option " + unknown);
        }
    }

    void start() {
        Av::forgetLogged();
        const int r = avformat_write_header(muxer_.get(), nullptr);
        // With no failure from the output itself, a refusal on a pipe is put down to the
        // container's need to seek, and the message says which containers do without.
        if (r < 0 && !io_->seekable && !ioFailure_)
            throw HostError("cannot start " + name_ + ": " + Av::errorText(r) + "; this container goes back to fill " +
                            "in its index, so it needs a file, not a pipe (.mkv and .nut can be written to a pipe)");
        if (r < 0) fail("cannot start", r);
        started_ = true;
    }

    // Points the picture at the planes of the frame, or of the converted copy, without copying
    // samples. Planes the format lacks stay null with a pitch of 0.
    void fillPicture(const VideoFrame& frame) {
        const uint8_t* planes[4] = {};
        int pitches[4] = {};
        for (int p = 0; p < vi_.planeCount(); ++p) {
            planes[p] = frame.GetReadPtr(p);
            pitches[p] = frame.GetPitch(p);
        }
        if (converter_) {
            const AVFrame& converted = converter_->convert(planes, pitches, vi_.width, vi_.height,
                                                           clipFormatOf(vi_.format).pixels, vi_.range == ColorRange::Full,
                                                           vi_.width, vi_.height, codec_->pix_fmt);
            std::copy(converted.data, converted.data + 4, planes);
            std::copy(converted.linesize, converted.linesize + 4, pitches);
        }
        av_frame_unref(picture_.get());
        picture_->format = codec_->pix_fmt;
        picture_->width = vi_.width;
        picture_->height = vi_.height;
        // Not the frame's own: the encoder copies what it keeps of it.
        for (int p = 0; p < 4; ++p) {
            picture_->data[p] = const_cast<uint8_t*>(planes[p]);
            picture_->linesize[p] = pitches[p];
        }
    }

    // Moves all packets that are ready from the encoder to the muxer. One frame may yield none or
    // several, since encoders such as libx264 hold frames back to reorder them.
    void drain() {
        for (;;) {
            const int r = avcodec_receive_packet(codec_.get(), packet_.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) throw HostError("cannot encode " + name_ + ": " + Av::errorText(r));
            // From the encoder's ticks to the track's: at 25 frames per second, timestamp 3
            // becomes 120 if the muxer chose milliseconds.
            av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            Av::forgetLogged();
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // can be used in the next round.
            const int w = av_interleaved_write_frame(muxer_.get(), packet_.get());
            if (w < 0) fail("cannot write to", w);
        }
    }

    // A failed write through the output keeps the output's own message (a full disk, say).
    [[noreturn]] void fail(const char* what, int code) {
        if (ioFailure_) std::rethrow_exception(ioFailure_);
        throw HostError(std::string(what) + " " + name_ + ": " + Av::errorText(code));
    }

    template <class F>
    void guarded(F f) {
        // After a failure the encoder and the container may be left halfway through a step, so
        // each later call is refused.
        if (failed_) throw HostError(name_ + " cannot be written after an earlier failure");
        try {
            f();
        } catch (...) {
            failed_ = true;
            throw;
        }
    }

    // Called from the library's C code, which an exception must not cross. It is stored instead,
    // and fail rethrows it once the library has returned. Only the first is kept, as later ones
    // may just follow from it.
    static int writeOut(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<EncodedWriter*>(opaque);
        try {
            self->out_.write(data, static_cast<size_t>(size));
            return size;
        } catch (...) {
            if (!self->ioFailure_) self->ioFailure_ = std::current_exception();
            return AVERROR(EIO);
        }
    }

    static int64_t seekOut(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<EncodedWriter*>(opaque);
        // This asks for the output's size rather than a move; -1 says it is not available this
        // way. AVSEEK_FORCE is removed below because it is a hint of the library's, not part of a
        // seek origin.
        if (whence & AVSEEK_SIZE) return -1;
        const int64_t at = self->out_.seek(offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    // Not owned: the output must outlive the writer.
    OutputFile& out_;
    std::string name_;
    VideoInfo vi_;
    std::unique_ptr<AVFormatContext, MuxerFreer> muxer_;
    std::unique_ptr<AVIOContext, IoFreer> io_;
    Av::CodecPtr codec_;
    // Owned by the muxer and freed with it.
    AVStream* stream_ = nullptr;
    std::unique_ptr<Scaler> converter_;  // when the encoder does not take the clip's format
    Av::FramePtr picture_;
    Av::PacketPtr packet_;
    int64_t frames_ = 0;
    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
    std::exception_ptr ioFailure_;  // the output's own failure (a full disk, a closed pipe), kept whole
};

}  // namespace

std::unique_ptr<VideoWriter> makeEncodedWriter(OutputFile& out, const std::string& path, const VideoInfo& vi,
                                               const EncoderSettings& settings) {
    return std::make_unique<EncodedWriter>(out, path, vi, settings);
}

}  // namespace PellixHost
