/*
 * Encodes the frames of a clip with libavcodec and muxes the packets, beside the source's audio if
 * there is any to copy. The constructor settles the encoder, the pixel format and the tracks; the
 * header follows with the first frame, or in finish() when there was none. Each frame is put into
 * the encoder's format and sent, the packets that are ready are written, and the audio then
 * catches up. finish() empties the encoder, copies the remaining audio and closes the container.
 * After an exception in either step the writer refuses further work.
 */
#include "host/io/video/encoded_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "host/core/host_error.h"
#include "host/core/notices.h"
#include "host/core/stream_metadata.h"
#include "host/io/video/audio_copier.h"
#include "host/io/video/av_support.h"
#include "host/io/video/muxer_output.h"
#include "host/io/video/picture_format.h"
#include "host/io/video/scaler.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

// The encoders a container's name implies, best first: lossless FFV1 where the container takes
// it, H.264 for the containers players expect it in, else what the muxer itself prefers.
std::vector<std::string> defaultEncoders(const std::string& ext, const AVOutputFormat& muxer) {
    if (ext == "mkv" || ext == "nut" || ext == "avi") return {"ffv1"};
    // The second name is the fallback where FFmpeg was built without libx264; chooseEncoder tells
    // the user when it is taken.
    if (ext == "mp4" || ext == "mov") return {"libx264", "mpeg4"};
    const AVCodec* codec = avcodec_find_encoder(muxer.video_codec);
    // Without an encoder the codec's name is returned, so the list is never empty and
    // chooseEncoder has a name for its error message.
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
    switch (canonicalSiting(siting)) {
        case ChromaSiting::Left: return AVCHROMA_LOC_LEFT;
        case ChromaSiting::Center: return AVCHROMA_LOC_CENTER;
        case ChromaSiting::TopLeft: return AVCHROMA_LOC_TOPLEFT;
        case ChromaSiting::Top: return AVCHROMA_LOC_TOP;
        case ChromaSiting::BottomLeft: return AVCHROMA_LOC_BOTTOMLEFT;
        case ChromaSiting::Bottom: return AVCHROMA_LOC_BOTTOM;
        default: return AVCHROMA_LOC_UNSPECIFIED;
    }
}

// Whether the colour tags reach the file: in the container's own header (Matroska, QuickTime and
// MP4 have one for them), or in the encoder's bitstream.
bool keepsColourTags(const AVOutputFormat& muxer, AVCodecID codec) {
    // A muxer's name can be a list with commas. With commas around both sides only whole names
    // match: ",mov," is found in ",mov,mp4," but not in ",movie,".
    const std::string names = std::string(",") + muxer.name + ",";
    for (const char* container : {"matroska", "webm", "mov", "mp4", "ipod", "ismv", "3gp", "3g2", "psp"})
        if (names.find(std::string(",") + container + ",") != std::string::npos) return true;
    // Reached for containers without a colour header of their own: these codecs carry the tags in
    // their bitstream.
    for (AVCodecID carries : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_AV1, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_VVC})
        if (codec == carries) return true;
    return false;
}

class EncodedWriter : public VideoWriter {
public:
    // The order matters: the encoder is opened before its parameters are copied into the track,
    // because opening it is what produces its header data. The audio comes last, so that the
    // copier's trial headers include the video track.
    EncodedWriter(OutputFile& out, const std::string& path, const VideoInfo& vi, const EncoderSettings& settings,
                  const AudioCopy& audio)
        : muxer_(out, path), name_(muxer_.name()), vi_(vi), colour_(colourOf(vi)), picture_(Av::newFrame()),
          packet_(Av::newPacket()) {
        const AVCodec* encoder = chooseEncoder(outputExtension(path), muxer_.format(), settings);
        openEncoder(*encoder, settings);
        stream_ = &muxer_.newStream();
        // A proposal that the muxer may change when it writes the header, which is why drain()
        // converts the times.
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;
        stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;
        const int r = avcodec_parameters_from_context(stream_->codecpar, codec_.get());
        if (r < 0) throw HostError(name_ + ": cannot set up the track: " + Av::errorText(r));
        // One known property is enough: a clip with only a range set counts as tagged.
        const bool tagged = colour_.any() || vi_.range != ColorRange::Unknown || vi_.siting != ChromaSiting::Unspecified;
        if (tagged && !keepsColourTags(muxer_.format(), encoder->id))
            notice(name_ + ": " + muxer_.containerName() + " and " + encoder->name + " keep no colour tags; the clip's (" +
                   colourSummary() + ") are left out of it (.mkv keeps them)");
        if (audio.source) {
            audio_ = std::make_unique<AudioCopier>(muxer_, audio);
            audioFrames_ = audio.frames;
        }
    }

    // The frame number passed in is not used. Frames are numbered by frames_ in the order they
    // arrive, so they must come in order, and the output begins at time 0 even when the run starts
    // later in the clip.
    void writeFrame(int, const VideoFrame& frame) override {
        guarded([&] {
            // No packet can be written before the header, and no track added after it, so it waits
            // until the constructor is done.
            if (!started_) start();
            fillPicture(frame);
            // Set after fillPicture, which resets the picture and its time with it.
            picture_->pts = frames_;
            Av::forgetLogged();
            const int r = avcodec_send_frame(codec_.get(), picture_.get());
            if (r < 0)
                throw HostError("cannot encode frame " + std::to_string(frames_) + " into " + name_ + ": " +
                                Av::errorText(r));
            // Counted before the audio is copied: after the first frame at 25 frames per second,
            // frames_ is 1 and the audio goes up to 40000 microseconds.
            ++frames_;
            drain();
            // The audio in step with the frames, so that the muxer interleaves the two.
            if (audio_) audio_->copyUntil(audio_->endOfFrames(frames_));
        });
    }

    void finish() override {
        guarded([&] {
            if (!started_) start();
            // A null picture tells the encoder that no more will come, so that it hands out the
            // packets it has held back; drain() then runs to its end.
            avcodec_send_frame(codec_.get(), nullptr);
            drain();
            // All of the audio when the whole clip was written; that of the frames written else.
            if (audio_) audio_->copyUntil(audioFrames_ == 0 && !stopped_ ? INT64_MAX : audio_->endOfFrames(frames_));
            // Comes after the last video and audio packets, since nothing can be added to a closed
            // container.
            muxer_.finish();
            finished_ = true;
        });
    }

    // stopped_ is set before finish() so that the audio ends with the frames written: after 100
    // frames at 25 per second it stops at 4000000 microseconds instead of running to the file's
    // end. After a failure nothing more is written. Only HostError becomes false; other exceptions
    // pass through to the caller.
    bool closeEarly() override {
        if (finished_) return true;
        if (failed_) return false;
        stopped_ = true;
        try {
            finish();
            return true;
        } catch (const HostError&) {
            return false;
        }
    }

private:
    // An encoder named by the user is taken or refused with an error, but not replaced. Without a
    // name, the first of the default encoders that the libraries have is used.
    const AVCodec* chooseEncoder(const std::string& ext, const AVOutputFormat& muxer, const EncoderSettings& settings) {
        const std::string& container = muxer_.containerName();
        if (!settings.codec.empty()) {
            const AVCodec* named = avcodec_find_encoder_by_name(settings.codec.c_str());
            if (!named)
                throw HostError("--codec: FFmpeg's libraries here have no encoder named '" + settings.codec + "'");
            if (named->type != AVMEDIA_TYPE_VIDEO)
                throw HostError("--codec: '" + settings.codec + "' does not encode video");
            // Only a definite 0 refuses. A container that cannot tell gives a negative number, and
            // the matter is left to its header.
            if (avformat_query_codec(&muxer, named->id, FF_COMPLIANCE_NORMAL) == 0)
                throw HostError("--codec: " + container + " cannot hold " + avcodec_get_name(named->id) + " video");
            return named;
        }
        const std::vector<std::string> wanted = defaultEncoders(ext, muxer);
        for (const std::string& name : wanted) {
            const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
            if (!codec) continue;
            // The message is for a fallback only; the first choice is used silently.
            if (name != wanted.front())
                notice(wanted.front() + " is not in FFmpeg's libraries here; " + name_ + " is written with " + name +
                       " at its highest quality");
            return codec;
        }
        throw HostError(name_ + ": FFmpeg's libraries here have no encoder for " + container + " (tried " +
                        wanted.front() + "); name one with --codec");
    }

    // Fills in the codec context, then opens it. The fields have to be set before avcodec_open2,
    // which configures the encoder from them.
    void openEncoder(const AVCodec& encoder, const EncoderSettings& settings) {
        codec_.reset(avcodec_alloc_context3(&encoder));
        if (!codec_) throw std::bad_alloc();
        // Besides the format, this call sets widenBy_ or converter_ when the samples need a
        // change, and fillPicture goes by those.
        const AVPixelFormat pixels = choosePixels(encoder, !settings.codec.empty());
        codec_->pix_fmt = pixels;
        codec_->width = vi_.width;
        codec_->height = vi_.height;
        codec_->framerate = AVRational{static_cast<int>(vi_.fpsNumerator), static_cast<int>(vi_.fpsDenominator)};
        // One tick is one frame, so a plain frame count serves as the time: at 30000/1001 frames
        // per second a tick lasts 1001/30000 seconds.
        codec_->time_base = av_inv_q(codec_->framerate);
        // With a zero in either part the aspect stays at the library's default, which means
        // unknown.
        if (vi_.aspectNumerator && vi_.aspectDenominator)
            codec_->sample_aspect_ratio =
                AVRational{static_cast<int>(vi_.aspectNumerator), static_cast<int>(vi_.aspectDenominator)};
        codec_->field_order = fieldOrderOf(vi_.fieldOrder);
        // The field order is only a label. These flags ask the encoder to code blocks and motion
        // by field, which interlaced pictures need to compress well.
        if (vi_.fieldOrder == FieldOrder::TopFirst || vi_.fieldOrder == FieldOrder::BottomFirst)
            codec_->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        codec_->color_range = vi_.range == ColorRange::Full      ? AVCOL_RANGE_JPEG
                              : vi_.range == ColorRange::Limited ? AVCOL_RANGE_MPEG
                                                                 : AVCOL_RANGE_UNSPECIFIED;
        codec_->chroma_sample_location = chromaLocationOf(vi_.siting);
        // Plain casts, so the numbers in colour_ must be the ones FFmpeg's enums use.
        codec_->colorspace = static_cast<AVColorSpace>(colour_.matrix);
        codec_->color_primaries = static_cast<AVColorPrimaries>(colour_.primaries);
        codec_->color_trc = static_cast<AVColorTransferCharacteristic>(colour_.transfer);
        // 0 leaves the number of threads to libavcodec.
        codec_->thread_count = 0;
        // Containers with this flag store the encoder's headers once, in the file's own header,
        // instead of repeating them in the stream.
        if (muxer_.format().flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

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
            // A fixed, very fine quantiser in place of the encoder's default bit rate. Any option
            // from the user turns this off, so that a rate they set is not overruled.
            codec_->flags |= AV_CODEC_FLAG_QSCALE;
            codec_->global_quality = 2 * FF_QP2LAMBDA;
        }
        // A later entry replaces an earlier one with the same key: the default crf of 18 gives way
        // to --crf 23, and that to a crf among the user's options, which are set last.
        if (settings.crf >= 0) av_dict_set(&options, "crf", std::to_string(settings.crf).c_str(), 0);
        for (const auto& [key, value] : settings.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
        Av::forgetLogged();
        const int r = avcodec_open2(codec_.get(), &encoder, &options);
        std::string unknown;
        // avcodec_open2 takes the options it knows out of the dictionary, so what remains was not
        // recognised. The names are gathered in quotes, as in 'foo', 'bar'.
        for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(options, "", e, AV_DICT_IGNORE_SUFFIX));)
            unknown += (unknown.empty() ? "'" : ", '") + std::string(e->key) + "'";
        // Freed before the checks below, so that none of their exceptions leaks it.
        av_dict_free(&options);
        if (r < 0) throw HostError("cannot open the " + name + " encoder for " + name_ + ": " + Av::errorText(r));
        if (!unknown.empty()) {
            // A crf that is not known gets a message naming the switch it came from. The quotes
            // are part of the search, so an option such as 'crf_max' does not match.
            if (settings.crf >= 0 && unknown.find("'crf'") != std::string::npos)
                throw HostError("--crf: the " + name + " encoder has no crf setting (libx264 has one)");
            throw HostError("--encoder-option: the " + name + " encoder has no option " + unknown);
        }
    }

    // The encoder's pixel format for the clip's: its own when the encoder takes it; for a deep
    // clip, else the same layout at the least greater depth the encoder takes (the samples
    // shifted up, exactly); else the best libavcodec finds among those of at least the clip's
    // depth, converted to by libswscale. Never fewer bits: a clip the encoder cannot take at its
    // depth is refused, naming what takes it.
    AVPixelFormat choosePixels(const AVCodec& encoder, bool named) {
        // Null when the clip's layout has no counterpart among the library's pixel formats; such a
        // clip ends in refuseFormat on every path that needs the counterpart.
        const ClipPictureFormat* ours = clipFormatOf(vi_.format);
        const int bits = vi_.BitsPerComponent();
        // An encoder without a list does not say what it takes, so it is given the clip's own
        // format and may still refuse it when opened.
        if (!encoder.pix_fmts) {
            if (!ours) refuseFormat(encoder, named);
            return ours->pixels;
        }
        std::vector<AVPixelFormat> deepEnough;
        for (const AVPixelFormat* p = encoder.pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
            if (ours && *p == ours->pixels) return *p;
            // Candidates for a conversion: for a 10-bit clip, formats of 10 or more bits stay and
            // those of 8 are dropped. Floating-point formats are left out whatever their size.
            if (integerSamples(*p) && pixelFormatBits(*p) >= bits) deepEnough.push_back(*p);
        }
        // Shifting is for deep clips only, because widen() reads 16-bit samples. An 8-bit clip
        // goes on to the conversion below.
        if (bits > 8)
            if (const ClipPictureFormat* wider = widerFormatTaken(encoder, vi_.format)) {
                // From 10 to 12 bits this is 2, so each sample is multiplied by 4 and 1023 becomes
                // 4092.
                widenBy_ = bitsPerSample(wider->format) - bits;
                notice(std::string(encoder.name) + " takes no " + describeFormat(vi_.format) + "; " + name_ +
                       " gets the samples shifted up to " + describeFormat(wider->format) + " (times " +
                       std::to_string(1 << widenBy_) + ", exactly)");
                return wider->pixels;
            }
        if (deepEnough.empty() || !ours) refuseFormat(encoder, named);
        // The library reads the list up to this end mark.
        deepEnough.push_back(AV_PIX_FMT_NONE);
        const AVPixelFormat best = avcodec_find_best_pix_fmt_of_list(deepEnough.data(), ours->pixels, 0, nullptr);
        notice(std::string(encoder.name) + " does not take " + describeFormat(vi_.format) + "; " + name_ +
               " gets the frames converted to " + Av::pixelFormatName(best));
        // That it exists is the sign for fillPicture to convert each frame.
        converter_ = std::make_unique<Scaler>();
        return best;
    }

    static bool integerSamples(AVPixelFormat format) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        // A format the library cannot describe counts as unusable.
        return d && !(d->flags & AV_PIX_FMT_FLAG_FLOAT);
    }

    // The clip's layout at the least depth from its own up that the encoder takes; null if none.
    static const ClipPictureFormat* widerFormatTaken(const AVCodec& encoder, ColorFormat format) {
        // The search begins at the clip's own depth, so it also finds the format unchanged, which
        // refuseFormat relies on. Depths that have no clip format are stepped over.
        for (int b = bitsPerSample(format); b <= kMaxSampleBits; ++b) {
            const ClipPictureFormat* f = clipFormatOf(withBits(format, b));
            if (!f) continue;
            if (!encoder.pix_fmts) return f;
            for (const AVPixelFormat* p = encoder.pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
                if (*p == f->pixels) return f;
        }
        return nullptr;
    }

    // Builds the whole error message: the reason first, then the ways that keep the clip's depth.
    // It always throws, so choosePixels can use `ours` after it without another check.
    [[noreturn]] void refuseFormat(const AVCodec& encoder, bool named) const {
        int most = 0;
        for (const AVPixelFormat* p = encoder.pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
            if (integerSamples(*p)) most = std::max(most, pixelFormatBits(*p));
        const std::string clip = describeFormat(vi_.format);
        // Two different reasons: the encoder's deepest integer format has fewer bits than the
        // clip, or it has the bits but no matching layout.
        const std::string why = most < vi_.BitsPerComponent()
                              ? std::string(encoder.name) + " takes at most " + std::to_string(most) +
                                    "-bit samples, and the clip is " + clip
                              : std::string(encoder.name) + " does not take " + clip +
                                    ", and FFmpeg's libraries have no such format to convert from";
        // What keeps the samples: FFV1's containers, the other encoders here this container
        // holds, YUV4MPEG2.
        std::string ways;
        const AVCodec* ffv1 = avcodec_find_encoder_by_name("ffv1");
        if (ffv1 && widerFormatTaken(*ffv1, vi_.format)) ways = ".mkv, .nut or .avi (FFV1), or ";
        ways = "write it to " + ways + ".y4m (YUV4MPEG2)";
        std::string others;
        // A suggestion must work as given: the encoder is in these libraries, is not the one just
        // refused, is definitely accepted by the container, and takes the clip's layout at its
        // depth or deeper.
        for (const char* candidate : {"libx265", "libaom-av1", "libvpx-vp9", "prores_ks", "ffv1"}) {
            const AVCodec* c = avcodec_find_encoder_by_name(candidate);
            if (!c || c == &encoder || avformat_query_codec(&muxer_.format(), c->id, FF_COMPLIANCE_NORMAL) != 1 ||
                !widerFormatTaken(*c, vi_.format))
                continue;
            others += (others.empty() ? "" : ", ") + std::string("--codec ") + candidate;
        }
        if (!others.empty()) ways += ", or name an encoder here that takes it in " + name_ + ": " + others;
        throw HostError(std::string(named ? "--codec: " : "") + name_ + ": " + why +
                        "; Pellix does not reduce the depth on its own: " + ways);
    }

    void start() {
        muxer_.start();
        // Set only once the header is written; if that throws, guarded() marks the writer as
        // failed.
        started_ = true;
    }

    // "bt709, limited range, chroma siting left"
    std::string colourSummary() const {
        std::string text = describeColour(colour_);
        // Puts a comma only between parts, so the text also reads well when there are no colour
        // tags and it starts with the range.
        auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
        if (vi_.range != ColorRange::Unknown) add(vi_.range == ColorRange::Full ? "full range" : "limited range");
        if (vi_.siting != ChromaSiting::Unspecified) add(std::string("chroma siting ") + sitingName(vi_.siting));
        return text;
    }

    // `planes` and `pitches` first point at the frame itself; widening or converting points them
    // at its own result. The code that fills picture_ is therefore the same in all three cases,
    // and planes the clip lacks stay null.
    void fillPicture(const VideoFrame& frame) {
        const uint8_t* planes[4] = {};
        int pitches[4] = {};
        for (int p = 0; p < vi_.planeCount(); ++p) {
            planes[p] = frame.GetReadPtr(p);
            pitches[p] = frame.GetPitch(p);
        }
        if (widenBy_) {
            widen(planes, pitches);
        } else if (converter_) {
            const AVFrame& converted = converter_->convert(planes, pitches, vi_.width, vi_.height,
                                                           clipFormatOf(vi_.format)->pixels, vi_.range == ColorRange::Full,
                                                           vi_.width, vi_.height, codec_->pix_fmt);
            std::copy(converted.data, converted.data + 4, planes);
            std::copy(converted.linesize, converted.linesize + 4, pitches);
        }
        // Resets every field of the picture, so format and size are set again for each frame. The
        // picture owns no buffer here, so the planes it pointed at are not freed.
        av_frame_unref(picture_.get());
        picture_->format = codec_->pix_fmt;
        picture_->width = vi_.width;
        picture_->height = vi_.height;
        // Not the frame's own: the encoder copies what it keeps of it.
        for (int p = 0; p < 4; ++p) {
            // The library's field is not const, but the encoder only reads through it.
            picture_->data[p] = const_cast<uint8_t*>(planes[p]);
            picture_->linesize[p] = pitches[p];
        }
    }

    // The frame's deep samples times 2^widenBy_ in a picture of the encoder's format; planes and
    // pitches then point at it.
    void widen(const uint8_t* planes[4], int pitches[4]) {
        // Allocated for the first frame and reused for the later ones. That works because the
        // encoder is given no reference to this buffer and so has to copy what it keeps.
        if (!widened_) {
            widened_ = Av::newFrame();
            widened_->format = codec_->pix_fmt;
            widened_->width = vi_.width;
            widened_->height = vi_.height;
            if (av_frame_get_buffer(widened_.get(), 64) < 0) throw std::bad_alloc();
        }
        for (int p = 0; p < vi_.planeCount(); ++p) {
            for (int y = 0; y < vi_.planeHeight(p); ++y) {
                // Pitches are in bytes, so the row is found on the byte pointer before the cast:
                // row 2 at a pitch of 2560 starts 5120 bytes in.
                const auto* in = reinterpret_cast<const uint16_t*>(planes[p] + static_cast<ptrdiff_t>(y) * pitches[p]);
                auto* out = reinterpret_cast<uint16_t*>(widened_->data[p] + static_cast<ptrdiff_t>(y) * widened_->linesize[p]);
                // The cast back to 16 bits loses nothing while samples stay within the clip's
                // depth: that depth plus widenBy_ is the depth of the wider format, at most
                // kMaxSampleBits.
                for (int x = 0; x < vi_.planeWidth(p); ++x) out[x] = static_cast<uint16_t>(in[x] << widenBy_);
            }
            planes[p] = widened_->data[p];
            pitches[p] = widened_->linesize[p];
        }
    }

    // One picture may yield no packet, one or several, so this goes on until the encoder asks for
    // more input (EAGAIN) or, after the null picture, has nothing left (EOF).
    void drain() {
        for (;;) {
            const int r = avcodec_receive_packet(codec_.get(), packet_.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) throw HostError("cannot encode " + name_ + ": " + Av::errorText(r));
            // Times come out in frames and go in as the track's ticks: at 25 frames per second and
            // a track base of 1/1000, frame 3 becomes 120.
            av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            Av::forgetLogged();
            // Takes over the packet's data and leaves packet_ blank for the next round.
            const int w = av_interleaved_write_frame(&muxer_.context(), packet_.get());
            if (w < 0) muxer_.fail("cannot write to", w);
        }
    }

    // Both writeFrame and finish run inside this. Any exception, not just HostError, sets failed_
    // and goes on to the caller; the next call then throws before it touches an encoder or muxer
    // left halfway through a step.
    template <class F>
    void guarded(F f) {
        if (failed_) throw HostError(name_ + " cannot be written after an earlier failure");
        try {
            f();
        } catch (...) {
            failed_ = true;
            throw;
        }
    }

    // Declared first because name_ is read from it and audio_ keeps a reference to it; members are
    // destroyed in reverse order, so it outlives both.
    MuxerOutput muxer_;
    std::string name_;
    VideoInfo vi_;
    ColourTags colour_;
    std::unique_ptr<AudioCopier> audio_;
    int audioFrames_ = 0;  // the audio of this many frames; 0: all of it
    // Set by closeEarly; makes finish() end the audio at the last frame written.
    bool stopped_ = false;
    Av::CodecPtr codec_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<Scaler> converter_;  // when the encoder does not take the clip's format
    int widenBy_ = 0;                    // or takes its layout deeper: the bits samples move up
    Av::FramePtr widened_;
    Av::FramePtr picture_;
    Av::PacketPtr packet_;
    // Both the number of frames sent so far and the time of the next one.
    int64_t frames_ = 0;
    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace

// The encoder, its options and the pixel format are settled during construction, so a setting that
// cannot work throws HostError here, before any frame is handed over.
std::unique_ptr<VideoWriter> makeEncodedWriter(OutputFile& out, const std::string& path, const VideoInfo& vi,
                                               const EncoderSettings& settings, const AudioCopy& audio) {
    return std::make_unique<EncodedWriter>(out, path, vi, settings, audio);
}

}  // namespace PellixHost
