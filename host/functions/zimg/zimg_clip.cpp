#include "host/functions/zimg/zimg_clip.h"

#include <zimg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/core/host_error.h"
#include "host/functions/plane_ops.h"
#include "host/functions/tool_clip.h"

namespace PellixHost {

namespace {

// zimg reads and writes planes whose start and pitch are multiples of this (32 bytes, 64 where it
// runs 512-bit vectors).
constexpr size_t kZimgAlign = 64;

struct FreeAligned {
    void operator()(void* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<uint8_t, FreeAligned>;

AlignedBuffer alignedBuffer(size_t bytes) {
    const size_t rounded = (bytes + kZimgAlign - 1) / kZimgAlign * kZimgAlign;
    void* p = std::aligned_alloc(kZimgAlign, rounded ? rounded : kZimgAlign);
    if (!p) throw std::bad_alloc();
    return AlignedBuffer(static_cast<uint8_t*>(p));
}

std::string zimgError() {
    char message[1024] = "";
    zimg_get_last_error(message, sizeof message);
    return message;
}

// Unspecified is MPEG-2's siting, left, as FFmpeg takes it; 4:2:2 and 4:1:1 use the horizontal
// half of the siting.
zimg_chroma_location_e chromaLocation(const VideoInfo& vi) {
    switch (vi.siting) {
        case ChromaSiting::C420:
        case ChromaSiting::Center: return ZIMG_CHROMA_CENTER;
        case ChromaSiting::TopLeft: return ZIMG_CHROMA_TOP_LEFT;
        case ChromaSiting::Top: return ZIMG_CHROMA_TOP;
        case ChromaSiting::BottomLeft: return ZIMG_CHROMA_BOTTOM_LEFT;
        case ChromaSiting::Bottom: return ZIMG_CHROMA_BOTTOM;
        case ChromaSiting::Left:
        case ChromaSiting::Unspecified: break;
    }
    return ZIMG_CHROMA_LEFT;
}

// The clip's format as zimg describes it. A clip whose range is unknown is taken as limited, as
// FFmpeg takes it. (Matrix, transfer and primaries stay unspecified: no conversion here changes
// them.)
zimg_image_format zimgFormat(const VideoInfo& vi) {
    zimg_image_format f;
    zimg_image_format_default(&f, ZIMG_API_VERSION);
    const PlanarLayout l = planarLayout(vi.format);
    f.width = static_cast<unsigned>(vi.width);
    f.height = static_cast<unsigned>(vi.height);
    f.pixel_type = vi.BitsPerComponent() > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    f.depth = static_cast<unsigned>(vi.BitsPerComponent());
    f.color_family = l.planes == 1 ? ZIMG_COLOR_GREY : ZIMG_COLOR_YUV;
    f.subsample_w = static_cast<unsigned>(l.chromaShiftX);
    f.subsample_h = static_cast<unsigned>(l.chromaShiftY);
    f.pixel_range = vi.range == ColorRange::Full ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
    f.chroma_location = chromaLocation(vi);
    return f;
}

// The tags of what a conversion makes of `source`: a change of format or depth says the range it
// took (limited for unknown), and a subsampled result made from another layout has MPEG-2's
// siting, left, the one zimg placed its chroma at; 4:4:4 and grey have none. A resize or a change
// of depth keeps the clip's tags. (Matrix, primaries and transfer ride along in hostMetadata: no
// conversion here changes them.)
void setTags(const VideoInfo& source, VideoInfo& target) {
    if (target.format != source.format && source.range == ColorRange::Unknown) target.range = ColorRange::Limited;
    const PlanarLayout l = planarLayout(target.format);
    if (l.planes == 1 || (l.chromaShiftX == 0 && l.chromaShiftY == 0)) target.siting = ChromaSiting::Unspecified;
    else if (baseFormat(source.format) != baseFormat(target.format)) target.siting = ChromaSiting::Left;
}

zimg_resample_filter_e zimgFilter(ZimgSettings::Filter f) {
    switch (f) {
        case ZimgSettings::Filter::Point: return ZIMG_RESIZE_POINT;
        case ZimgSettings::Filter::Bilinear: return ZIMG_RESIZE_BILINEAR;
        case ZimgSettings::Filter::Bicubic: return ZIMG_RESIZE_BICUBIC;
        case ZimgSettings::Filter::Lanczos: return ZIMG_RESIZE_LANCZOS;
        case ZimgSettings::Filter::Spline16: return ZIMG_RESIZE_SPLINE16;
        case ZimgSettings::Filter::Spline36: return ZIMG_RESIZE_SPLINE36;
        case ZimgSettings::Filter::Spline64: return ZIMG_RESIZE_SPLINE64;
    }
    return ZIMG_RESIZE_BICUBIC;
}

zimg_dither_type_e zimgDither(ZimgSettings::Dither d) {
    switch (d) {
        case ZimgSettings::Dither::None: return ZIMG_DITHER_NONE;
        case ZimgSettings::Dither::Ordered: return ZIMG_DITHER_ORDERED;
        case ZimgSettings::Dither::ErrorDiffusion: return ZIMG_DITHER_ERROR_DIFFUSION;
    }
    return ZIMG_DITHER_NONE;
}

struct GraphDeleter {
    void operator()(zimg_filter_graph* g) const { zimg_filter_graph_free(g); }
};

class ZimgClip : public ToolClip {
public:
    ZimgClip(const char* name, const PClip& clip, const VideoInfo& target, const ZimgSettings& s, IScriptEnvironment* env)
        : ToolClip(target, {clip}), name_(name) {
        const VideoInfo& source = clip->GetVideoInfo();
        zimg_image_format from = zimgFormat(source), to = zimgFormat(target);
        from.active_region.left = s.left;
        from.active_region.top = s.top;
        from.active_region.width = s.width;
        from.active_region.height = s.height;
        zimg_graph_builder_params params;
        zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
        params.resample_filter = params.resample_filter_uv = zimgFilter(s.filter);
        params.filter_param_a = params.filter_param_a_uv = s.paramA;
        params.filter_param_b = params.filter_param_b_uv = s.paramB;
        params.dither_type = zimgDither(s.dither);
        // The processor features the host reports: none of them, zimg's portable code.
        params.cpu_type = env->GetCPUFlags() & CPUF_SSE2 ? ZIMG_CPU_AUTO_64B : ZIMG_CPU_NONE;
        graph_.reset(zimg_filter_graph_build(&from, &to, &params));
        if (!graph_) throw HostError(std::string(name) + ": zimg cannot make this conversion: " + zimgError());
        if (zimg_filter_graph_get_tmp_size(graph_.get(), &tmpBytes_) != ZIMG_ERROR_SUCCESS)
            throw HostError(std::string(name) + ": zimg: " + zimgError());
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        const PVideoFrame in = inputs_[0]->GetFrame(n, env);
        const VideoInfo& source = inputs_[0]->GetVideoInfo();
        PVideoFrame out = env->NewVideoFrame(vi_, static_cast<int>(kZimgAlign));
        zimg_image_buffer_const src;
        zimg_image_buffer dst;
        std::memset(&src, 0, sizeof src);
        std::memset(&dst, 0, sizeof dst);
        src.version = dst.version = ZIMG_API_VERSION;
        AlignedBuffer copies[3];
        for (int p = 0; p < source.planeCount(); ++p) {
            const uint8_t* data = in->GetReadPtr(p);
            ptrdiff_t pitch = in->GetPitch(p);
            if (reinterpret_cast<uintptr_t>(data) % kZimgAlign || pitch % static_cast<ptrdiff_t>(kZimgAlign)) {
                // A plane zimg cannot read where it is (a frame from another host): an aligned copy.
                const size_t rowBytes = static_cast<size_t>(source.rowSize(p));
                const ptrdiff_t alignedPitch = static_cast<ptrdiff_t>((rowBytes + kZimgAlign - 1) / kZimgAlign * kZimgAlign);
                copies[p] = alignedBuffer(static_cast<size_t>(alignedPitch) * static_cast<size_t>(source.planeHeight(p)));
                copyRows(copies[p].get(), alignedPitch, data, pitch, rowBytes, source.planeHeight(p));
                data = copies[p].get();
                pitch = alignedPitch;
            }
            src.plane[p].data = data;
            src.plane[p].stride = pitch;
            src.plane[p].mask = ZIMG_BUFFER_MAX;
        }
        for (int p = 0; p < vi_.planeCount(); ++p) {
            dst.plane[p].data = out->GetWritePtr(p);
            dst.plane[p].stride = out->GetPitch(p);
            dst.plane[p].mask = ZIMG_BUFFER_MAX;
        }
        const AlignedBuffer tmp = alignedBuffer(tmpBytes_);
        if (zimg_filter_graph_process(graph_.get(), &src, &dst, tmp.get(), nullptr, nullptr, nullptr, nullptr) !=
            ZIMG_ERROR_SUCCESS)
            throw HostError(std::string(name_) + ": zimg failed on frame " + std::to_string(n) + ": " + zimgError());
        return out;
    }

private:
    const char* name_;
    std::unique_ptr<zimg_filter_graph, GraphDeleter> graph_;
    size_t tmpBytes_ = 0;
};

}  // namespace

PClip makeZimgClip(const char* name, const PClip& clip, VideoInfo target, const ZimgSettings& settings,
                   IScriptEnvironment* env) {
    setTags(clip->GetVideoInfo(), target);
    return PClip(new ZimgClip(name, clip, target, settings, env));
}

}  // namespace PellixHost
