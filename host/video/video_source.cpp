#include "host/video/video_source.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "host/host_error.h"
#include "host/notices.h"
#include "host/sources.h"
#include "host/video/decoded_frames.h"
#include "host/video/damage_map.h"
#include "host/video/decoder_pool.h"
#include "host/video/picture_format.h"
#include "host/video/video_decoder.h"
#include "host/video/video_index.h"
#include "host/video/video_input.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

// Decoders for a track of keyframes alone: past a handful they only add open files.
constexpr unsigned kMostDecoders = 8;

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
        case AVCHROMA_LOC_LEFT: return ChromaSiting::C420mpeg2;
        case AVCHROMA_LOC_CENTER: return ChromaSiting::C420jpeg;
        case AVCHROMA_LOC_TOPLEFT: return ChromaSiting::C420paldv;
        default: return ChromaSiting::Unspecified;
    }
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
    if (keepsPictures(source, target) && baseFormat(vi.format) == ColorFormat::YV12)
        vi.siting = sitingOf(first.chroma_location);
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
            throw HostError(what_ + ": threads must be 0 (one per processor, at most 8) or more, not " +
                            std::to_string(options.threads));
        index_ = std::make_unique<VideoIndex>(*input, stream, what_);
        damage_ = std::make_unique<DamageMap>(*index_);
        conceal_ = options.conceal;
        AVStream& st = *input->streams[stream];
        const AVCodecParameters par = *st.codecpar;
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
        Decoding decoding{std::move(decoder), std::make_unique<PictureConverter>(vi_, target)};
        window_ = static_cast<int>(options.cacheFrames);
        cache_ = std::make_unique<DecodedFrames>(options.cacheFrames, packedFrameBytes(vi_));
        cache_->insert(0, decoding.converter->convert(*first, env));
        // Keyframes only: more decoders for the workers.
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
            options.maxDecoders ? options.maxDecoders : parallel ? std::min(cores, kMostDecoders) : 1);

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
            if (f == n) result = frame;
        });
        pool_->announce();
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
            if (f == n) result = frame;
        });
        pool_->announce();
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
