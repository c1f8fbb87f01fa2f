#include "host/io/video/video_source.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "host/core/host_error.h"
#include "host/core/notices.h"
#include "host/core/sources.h"
#include "host/core/stream_metadata.h"
#include "host/io/video/decoded_frames.h"
#include "host/io/video/damage_map.h"
#include "host/io/video/decoder_pool.h"
#include "host/io/video/picture_format.h"
#include "host/io/video/video_decoder.h"
#include "host/io/video/video_index.h"
#include "host/io/video/video_input.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

FieldOrder fieldOrderOf(const AVCodecParameters& p, const AVFrame& first) {
    switch (p.field_order) {
        case AV_FIELD_PROGRESSIVE: return FieldOrder::Progressive;
        case AV_FIELD_TT:
        case AV_FIELD_BT: return FieldOrder::TopFirst;      // named by the field shown first
        case AV_FIELD_BB:
        case AV_FIELD_TB: return FieldOrder::BottomFirst;
        default: break;
    }
    if (!first.interlaced_frame) return FieldOrder::Progressive;
    return first.top_field_first ? FieldOrder::TopFirst : FieldOrder::BottomFirst;
}

ChromaSiting sitingOf(AVChromaLocation location) {
    switch (location) {
        case AVCHROMA_LOC_LEFT: return ChromaSiting::Left;
        case AVCHROMA_LOC_CENTER: return ChromaSiting::Center;
        case AVCHROMA_LOC_TOPLEFT: return ChromaSiting::TopLeft;
        case AVCHROMA_LOC_TOP: return ChromaSiting::Top;
        case AVCHROMA_LOC_BOTTOMLEFT: return ChromaSiting::BottomLeft;
        case AVCHROMA_LOC_BOTTOM: return ChromaSiting::Bottom;
        default: return ChromaSiting::Unspecified;
    }
}

// The picture's colour tags, or the track's where the picture leaves them open. RGB pictures
// become YUV through libswscale's BT.601 matrix.
ColourTags colourTagsOf(const AVFrame& first, const AVCodecParameters& par, bool fromRgb) {
    ColourTags tags;
    tags.matrix = first.colorspace != AVCOL_SPC_UNSPECIFIED ? first.colorspace : par.color_space;
    tags.primaries = first.color_primaries != AVCOL_PRI_UNSPECIFIED ? first.color_primaries : par.color_primaries;
    tags.transfer = first.color_trc != AVCOL_TRC_UNSPECIFIED ? first.color_trc : par.color_trc;
    if (fromRgb) tags.matrix = AVCOL_SPC_SMPTE170M;
    return tags;
}

std::vector<int> audioTracksOf(const AVFormatContext& input) {
    std::vector<int> tracks;
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) tracks.push_back(static_cast<int>(i));
    return tracks;
}

// The file's audio tracks, for an output whose frames are the clip's one for one; null without any.
std::shared_ptr<const AudioSource> audioSourceOf(std::vector<int> tracks, const std::string& path,
                                                 const VideoIndex& index, AVRational timeBase, int64_t startTime,
                                                 const VideoInfo& vi) {
    if (tracks.empty()) return nullptr;
    auto audio = std::make_shared<AudioSource>();
    audio->tracks = std::move(tracks);
    audio->path = path;
    int64_t start = index.frames() > 0 ? index.packets()[static_cast<size_t>(index.packetOf(0))].pts : AV_NOPTS_VALUE;
    if (start == AV_NOPTS_VALUE) start = startTime;
    audio->videoStart = start == AV_NOPTS_VALUE ? 0 : av_rescale_q(start, timeBase, AV_TIME_BASE_Q);
    audio->frames = vi.numFrames;
    audio->fpsNumerator = vi.fpsNumerator;
    audio->fpsDenominator = vi.fpsDenominator;
    return audio;
}

std::string rateText(AVRational r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d fps (%.3f)", r.num, r.den, av_q2d(r));
    return text;
}

// What the clip is, from its first picture (format, size, what the container leaves open), the
// track's parameters and the index (rate, length).
VideoInfo describeClip(const AVFrame& first, const ClipPictureFormat& target, const AVCodecParameters& par,
                       AVRational aspect, const VideoIndex& index, const std::string& what) {
    VideoInfo vi;
    vi.format = target.format;
    const PlanarLayout layout = planarLayout(target.format);
    vi.width = first.width >> layout.chromaShiftX << layout.chromaShiftX;
    vi.height = first.height >> layout.chromaShiftY << layout.chromaShiftY;
    checkFrameSize(what.c_str(), vi.width, vi.height, vi.format);
    vi.fpsNumerator = static_cast<unsigned>(index.rate().num);
    vi.fpsDenominator = static_cast<unsigned>(index.rate().den);
    vi.numFrames = index.frames() + (index.damage().empty() ? 0 : 1);
    if (aspect.num <= 0 || aspect.den <= 0) aspect = first.sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0) {
        av_reduce(&aspect.num, &aspect.den, aspect.num, aspect.den, 1 << 30);
        vi.aspectNumerator = static_cast<unsigned>(aspect.num);
        vi.aspectDenominator = static_cast<unsigned>(aspect.den);
    }
    vi.fieldOrder = fieldOrderOf(par, first);
    // Conversion keeps the range of YUV pictures and makes RGB limited-range YUV.
    const AVPixelFormat source = static_cast<AVPixelFormat>(first.format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(source);
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_RGB)) vi.range = ColorRange::Limited;
    else if (isFullRange(first)) vi.range = ColorRange::Full;
    else if (first.color_range == AVCOL_RANGE_MPEG) vi.range = ColorRange::Limited;
    // The siting of subsampled chroma, while the pictures' own samples are kept.
    const bool subsampled = layout.planes == 3 && (layout.chromaShiftX || layout.chromaShiftY);
    if (keepsPictures(source, target) && subsampled) {
        const AVChromaLocation location =
            first.chroma_location != AVCHROMA_LOC_UNSPECIFIED ? first.chroma_location : par.chroma_location;
        vi.siting = sitingOf(location);
    }
    return vi;
}

class VideoSourceClip : public IClip {
public:
    VideoSourceClip(const std::shared_ptr<VideoBytes>& bytes, const std::string& path, const VideoSourceOptions& options,
                    IScriptEnvironment* env)
        : what_("VideoSource: '" + path + "'") {
        Av::InputPtr input = openVideoInput(bytes, path, what_);
        const int stream = chooseVideoTrack(*input, options.track, what_);
        const ColorFormat forcedLayout =
            options.format.empty() ? ColorFormat::Unknown : parseFormatName(what_.c_str(), options.format);
        if (options.threads < 0)
            throw HostError(what_ + ": threads must be 0 (the library's choice) or more, not " +
                            std::to_string(options.threads));
        index_ = std::make_unique<VideoIndex>(*input, stream, what_);
        damage_ = std::make_unique<DamageMap>(*index_);
        conceal_ = options.conceal;
        const AVStream& st = *input->streams[stream];
        const AVRational timeBase = st.time_base;
        const int64_t startTime = st.start_time;
        const AVCodecParameters par = *st.codecpar;
        std::vector<int> audioTracks = audioTracksOf(*input);
        const AVRational aspect = st.sample_aspect_ratio.num > 0 ? st.sample_aspect_ratio : par.sample_aspect_ratio;
        // Keyframes alone: every decoder single-threaded unless told otherwise, since each picture
        // starts a fresh one and the workers get decoders of their own.
        const int firstThreads = index_->intraOnly() && options.threads == 0 ? 1 : options.threads;
        auto decoder = std::make_unique<VideoDecoder>(std::move(input), bytes, path, stream, *index_, *damage_,
                                                      VideoDecoder::Settings{firstThreads, false}, what_);
        makeDecoder_ = [this, bytes, path, stream](VideoDecoder::Settings settings) {
            return std::make_unique<VideoDecoder>(nullptr, bytes, path, stream, *index_, *damage_, settings, what_);
        };

        // The first picture says what the frames are: its format and size, and what the
        // container leaves open. A damaged one is concealed as any other would be, or refused.
        Av::FramePtr first = Av::newFrame();
        const VideoDecoder::Sink keepFirst = [&](int f, const AVFrame& picture) {
            // A decoder that starts again (without frame threads, or further back) gives it again.
            if (f != 0) return;
            av_frame_unref(first.get());
            av_frame_ref(first.get(), &picture);
        };
        try {
            decoder->decode(0, keepFirst);
        } catch (const DamagedFrame& e) {
            if (!conceal_) throw HostError(refusal(e));
            makeDecoder_(VideoDecoder::Settings{1, true})->decode(0, keepFirst);
            concealed_[0] = e.description();
        }
        const AVPixelFormat source = static_cast<AVPixelFormat>(first->format);
        const ClipPictureFormat& target = clipFormatFor(source, forcedLayout, options.bits, what_);
        vi_ = describeClip(*first, target, par, aspect, *index_, what_);
        const bool kept = keepsPictures(source, target);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(source);
        const ColourTags colour = colourTagsOf(*first, par, desc && (desc->flags & AV_PIX_FMT_FLAG_RGB));
        const std::shared_ptr<const AudioSource> audio = audioSourceOf(std::move(audioTracks), path, *index_, timeBase, startTime, vi_);
        if (colour.any() || audio) {
            metadata_ = std::make_shared<StreamMetadata>(std::vector<std::string>(), colour, AudioCarriage{audio, ""});
            vi_.hostMetadata = registerStreamMetadata(metadata_);
        }
        Decoding decoding{std::move(decoder), std::make_unique<PictureConverter>(vi_, target)};
        window_ = static_cast<int>(options.cacheFrames);
        // Room too for the pictures the decoder gives out at once at the end of the track (sixteen
        // with frame threads): losing those means going back for each of them.
        cache_ = std::make_unique<DecodedFrames>(
            options.cacheFrames + static_cast<size_t>(decoding.decoder->picturesHeld()), packedFrameBytes(vi_));
        cache_->insert(0, decoding.converter->convert(*first, env));
        // Keyframes only: more decoders for the workers, as many as ask at once, up to one per
        // processor (measured faster than eight on 15).
        const bool parallel = index_->intraOnly() && index_->orderedByTimestamps();
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const int threads = options.threads > 0 ? options.threads : 1;
        format_ = &target;
        pool_ = std::make_unique<DecoderPool>(
            std::move(decoding),
            [this, threads] {
                return Decoding{makeDecoder_(VideoDecoder::Settings{threads, false}),
                                std::make_unique<PictureConverter>(vi_, *format_)};
            },
            options.maxDecoders ? options.maxDecoders : parallel ? cores : 1);

        if (!kept)
            notice(what_ + ": " + Av::pixelFormatName(source) + " pictures are converted to " +
                   describeFormat(target.format) + " with libswscale");
        const PlanarLayout layout = planarLayout(target.format);
        if (vi_.width != first->width || vi_.height != first->height)
            notice(what_ + ": " + layout.sampling + " needs " + layout.sizeRule + "; the pictures of " +
                   std::to_string(first->width) + "x" + std::to_string(first->height) + " are cropped to " +
                   std::to_string(vi_.width) + "x" + std::to_string(vi_.height));
        if (index_->variableRate())
            notice(what_ + ": the frame rate varies; its " + std::to_string(index_->frames()) +
                   " frames are read one after another at their average rate, " + rateText(index_->rate()));
        if (!index_->orderedByTimestamps())
            notice(what_ + ": the file's timestamps do not give the order of its pictures; frames are found by "
                   "decoding from the start, so going back is slow");
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        if (n < 0) n = 0;
        if (n >= vi_.numFrames) n = vi_.numFrames - 1;
        if (n >= index_->frames()) throw HostError(damageMessage());
        PVideoFrame result = cache_->find(n);
        if (!result) {
            const Wanted wanted(*this, n);
            bool scaled = false;
            try {
                pool_->use(
                    n,
                    [&](Decoding& d) {
                        // Another worker's decoder may have made it meanwhile.
                        if ((result = cache_->find(n))) return;
                        result = produce(d, n, env);
                        // One decoder for everyone: its holder also makes what the others wait for
                        // and it reaches without a seek, rather than hand the decoder on for every frame.
                        if (pool_->single()) serveOthers(d, n, env);
                        scaled = d.converter->scaledSizes();
                    },
                    [&] { return static_cast<bool>(result = cache_->find(n)); });
            } catch (const DamagedFrame& e) {
                if (!conceal_) throw HostError(refusal(e));
                result = concealed(n, env);
            }
            if (scaled)
                notice(what_ + ": the pictures change size within the file; they are scaled to the first one's, " +
                       std::to_string(vi_.width) + "x" + std::to_string(vi_.height));
        }
        warnIfConcealed(n);
        return result;
    }
    bool GetParity(int) override { return vi_.fieldOrder == FieldOrder::TopFirst; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    // Frame n is asked for, from the making of a Wanted to its end.
    class Wanted {
    public:
        Wanted(VideoSourceClip& clip, int n) : clip_(clip), n_(n) {
            std::lock_guard<std::mutex> guard(clip_.wantedLock_);
            clip_.wanted_.insert(n_);
        }
        ~Wanted() {
            std::lock_guard<std::mutex> guard(clip_.wantedLock_);
            clip_.wanted_.erase(clip_.wanted_.find(n_));
        }
        Wanted(const Wanted&) = delete;
        Wanted& operator=(const Wanted&) = delete;

    private:
        VideoSourceClip& clip_;
        int n_;
    };

    // Decodes to frame n and keeps it; the frames just before it are kept too, since workers ask
    // a little out of order.
    PVideoFrame produce(Decoding& d, int n, IScriptEnvironment* env) {
        PVideoFrame result;
        d.decoder->decode(n, [&](int f, const AVFrame& picture) {
            if (f < n - window_) return;
            PVideoFrame frame = d.converter->convert(picture, env);
            cache_->insert(f, frame);
            pool_->announce(f);
            if (f == n) result = frame;
        });
        return result;
    }

    // Makes the frames other workers wait for, in order, while the decoder reaches them without
    // a seek. A frame that fails is left to the worker that wants it, to report.
    void serveOthers(Decoding& d, int after, IScriptEnvironment* env) {
        for (;;) {
            int next = -1;
            {
                std::lock_guard<std::mutex> guard(wantedLock_);
                for (auto it = wanted_.upper_bound(after); it != wanted_.end() && next < 0; ++it)
                    if (!cache_->find(*it) && d.decoder->reaches(*it)) next = *it;
            }
            if (next < 0) return;
            try {
                produce(d, next, env);
            } catch (const std::exception&) {
                return;
            }
            after = next;
        }
    }

    std::string refusal(const DamagedFrame& e) const {
        return std::string(e.what()) + "; VideoSource(..., damaged=\"conceal\") takes what the decoder makes of it";
    }

    // Frame n as a decoder that conceals makes it, with those it decodes on the way. One such
    // decoder serves every worker: damage is rare, and it decodes as a fresh decoder would from
    // each keyframe it starts at, so its frames are the same whatever the order of asking.
    PVideoFrame concealed(int n, IScriptEnvironment* env) {
        std::lock_guard<std::mutex> guard(concealLock_);
        if (PVideoFrame f = cache_->find(n)) return f;
        if (!concealer_.decoder) {
            concealer_.decoder = makeDecoder_(VideoDecoder::Settings{1, true});
            concealer_.converter = std::make_unique<PictureConverter>(vi_, *format_);
        }
        PVideoFrame result;
        concealer_.decoder->decode(n, [&](int f, const AVFrame& picture) {
            if (f < n - window_) return;
            // Only what the others cannot make: a whole frame comes from them, always.
            const std::optional<Damage> damage = concealer_.decoder->damageOf(f);
            if (!damage && f != n) return;
            PVideoFrame frame = concealer_.converter->convert(picture, env);
            if (damage) {
                std::lock_guard<std::mutex> noted(concealedLock_);
                concealed_[f] = damage_->describe(f, *damage);
            }
            cache_->insert(f, frame);
            pool_->announce(f);
            if (f == n) result = frame;
        });
        return result;
    }

    // A concealed frame is named each time it is handed out (once, as notices are).
    void warnIfConcealed(int n) {
        std::lock_guard<std::mutex> guard(concealedLock_);
        const auto it = concealed_.find(n);
        if (it != concealed_.end()) notice("warning: " + what_ + ": " + it->second + "; it is concealed");
    }

    std::string damageMessage() const {
        const int n = index_->frames();
        return what_ + ": frame " + std::to_string(n) + " cannot be read, the file is damaged or truncated there (" +
               index_->damage() + "); frames 0 to " + std::to_string(n - 1) + " can be read";
    }

    std::string what_;
    VideoInfo vi_;
    std::shared_ptr<StreamMetadata> metadata_;
    std::unique_ptr<VideoIndex> index_;
    std::unique_ptr<DamageMap> damage_;
    bool conceal_ = false;
    std::function<std::unique_ptr<VideoDecoder>(VideoDecoder::Settings)> makeDecoder_;
    const ClipPictureFormat* format_ = nullptr;
    std::mutex concealLock_;
    Decoding concealer_;
    std::mutex concealedLock_;
    std::map<int, std::string> concealed_;  // frames handed out concealed: what is wrong with them
    std::unique_ptr<DecoderPool> pool_;
    std::unique_ptr<DecodedFrames> cache_;
    std::mutex wantedLock_;
    std::multiset<int> wanted_;  // the frames the workers wait for
    int window_ = 4;
};

}  // namespace

PClip openVideoSource(const std::shared_ptr<VideoBytes>& bytes, const std::string& name,
                      const VideoSourceOptions& options, IScriptEnvironment* env) {
    return PClip(new VideoSourceClip(bytes, name, options, env));
}

PClip openVideoSource(const std::string& path, const VideoSourceOptions& options, IScriptEnvironment* env) {
    return openVideoSource(openVideoFile(path, "VideoSource: '" + path + "'"), path, options, env);
}

}  // namespace PellixHost
