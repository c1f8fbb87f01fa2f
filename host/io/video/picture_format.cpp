/*
 * Matches FFmpeg's pixel formats with the clip's own through one constant table and turns decoded
 * pictures into frames. clipFormatFor searches the table by layout and depth, and a row of it is
 * the target PictureConverter works towards. A picture becomes a frame in one of three ways: its
 * buffers are shared, its rows are copied, or Scaler converts it and the rows of the result are
 * copied. The search takes the first row that fits, so a layout's rows have to stay in rising
 * depth.
 */
#include "host/io/video/picture_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/core/frame.h"
#include "host/core/host_error.h"
#include "host/core/sources.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace PellixHost {

namespace {

// Every format FFmpeg has of ours: the 8-bit ones and the deep planar YUV and grey of 9 to 16
// bits (4:1:1 is 8-bit only there, and there are no 11-, 13- or 15-bit formats).
const ClipPictureFormat kClipFormats[] = {
    {ColorFormat::YV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P},
    {ColorFormat::YV16, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P},
    {ColorFormat::YV24, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P},
    {ColorFormat::YV411, AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUVJ411P},
    {ColorFormat::Y8, AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE},
    {ColorFormat::YUV420P9, AV_PIX_FMT_YUV420P9, AV_PIX_FMT_NONE},
    {ColorFormat::YUV420P10, AV_PIX_FMT_YUV420P10, AV_PIX_FMT_NONE},
    {ColorFormat::YUV420P12, AV_PIX_FMT_YUV420P12, AV_PIX_FMT_NONE},
    {ColorFormat::YUV420P14, AV_PIX_FMT_YUV420P14, AV_PIX_FMT_NONE},
    {ColorFormat::YUV420P16, AV_PIX_FMT_YUV420P16, AV_PIX_FMT_NONE},
    {ColorFormat::YUV422P9, AV_PIX_FMT_YUV422P9, AV_PIX_FMT_NONE},
    {ColorFormat::YUV422P10, AV_PIX_FMT_YUV422P10, AV_PIX_FMT_NONE},
    {ColorFormat::YUV422P12, AV_PIX_FMT_YUV422P12, AV_PIX_FMT_NONE},
    {ColorFormat::YUV422P14, AV_PIX_FMT_YUV422P14, AV_PIX_FMT_NONE},
    {ColorFormat::YUV422P16, AV_PIX_FMT_YUV422P16, AV_PIX_FMT_NONE},
    {ColorFormat::YUV444P9, AV_PIX_FMT_YUV444P9, AV_PIX_FMT_NONE},
    {ColorFormat::YUV444P10, AV_PIX_FMT_YUV444P10, AV_PIX_FMT_NONE},
    {ColorFormat::YUV444P12, AV_PIX_FMT_YUV444P12, AV_PIX_FMT_NONE},
    {ColorFormat::YUV444P14, AV_PIX_FMT_YUV444P14, AV_PIX_FMT_NONE},
    {ColorFormat::YUV444P16, AV_PIX_FMT_YUV444P16, AV_PIX_FMT_NONE},
    {ColorFormat::Y9, AV_PIX_FMT_GRAY9, AV_PIX_FMT_NONE},
    {ColorFormat::Y10, AV_PIX_FMT_GRAY10, AV_PIX_FMT_NONE},
    {ColorFormat::Y12, AV_PIX_FMT_GRAY12, AV_PIX_FMT_NONE},
    {ColorFormat::Y14, AV_PIX_FMT_GRAY14, AV_PIX_FMT_NONE},
    {ColorFormat::Y16, AV_PIX_FMT_GRAY16, AV_PIX_FMT_NONE},
};

// The layout (as its 8-bit format) pictures of `source` are kept in or converted to.
ColorFormat nearestLayout(const AVPixFmtDescriptor* d) {
    // A format libavutil does not describe counts as 4:2:0. clipFormatFor compares the result with
    // baseFormat(), so it has to be an 8-bit format whatever the source's depth.
    if (!d) return ColorFormat::YV12;
    if (d->flags & AV_PIX_FMT_FLAG_RGB) return ColorFormat::YV24;
    if (d->nb_components <= 2) return ColorFormat::Y8;  // grey, with or without alpha
    for (ColorFormat f : kPlanarFormats) {
        const PlanarLayout l = planarLayout(f);
        // Only the subsampling is compared, not how the samples are stored: nv12 has shifts 1 and
        // 1 and so gives YV12, and the scaler splits its interleaved chroma later.
        if (l.planes == 3 && l.chromaShiftX == d->log2_chroma_w && l.chromaShiftY == d->log2_chroma_h) return f;
    }
    return ColorFormat::YV12;
}

// "8, 9, 10, 12, 14 and 16": the depths FFmpeg has for a layout.
std::string depthsOf(ColorFormat layout) {
    std::vector<int> depths;
    for (const ClipPictureFormat& f : kClipFormats)
        if (baseFormat(f.format) == layout) depths.push_back(bitsPerSample(f.format));
    std::string list;
    for (size_t i = 0; i < depths.size(); ++i)
        list += (i == 0 ? "" : i + 1 == depths.size() ? " and " : ", ") + std::to_string(depths[i]);
    return list;
}

}  // namespace

int pixelFormatBits(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    int bits = 0;
    for (int c = 0; d && c < d->nb_components; ++c) bits = std::max(bits, d->comp[c].depth);
    return bits;
}

const ClipPictureFormat& clipFormatFor(AVPixelFormat source, ColorFormat layout, int bits, const std::string& what) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(source);
    const ColorFormat base = layout == ColorFormat::Unknown ? nearestLayout(d) : baseFormat(layout);
    const int sourceBits = pixelFormatBits(source);
    const std::string name = Av::pixelFormatName(source);
    // Floating point is told by its flag, since half floats have a depth of 16 and would pass the
    // next test.
    if (bits == 0 && d && (d->flags & AV_PIX_FMT_FLAG_FLOAT))
        throw HostError(what + ": " + name + " pictures have floating-point samples; " + takenFormats() +
                        ". Give bits= (8 to 16) to have them converted");
    if (bits == 0 && sourceBits > kMaxSampleBits)
        throw HostError(what + ": " + name + " pictures have " + std::to_string(sourceBits) + "-bit samples; " +
                        takenFormats() + ". Give bits= (8 to 16) to have them converted");
    // Raises shallow and unknown sources to the table's least depth: rgb565, whose deepest
    // component has 6 bits, and an unknown format's 0 both become 8.
    const int wanted = bits ? bits : std::max(sourceBits, 8);
    for (const ClipPictureFormat& f : kClipFormats) {
        if (baseFormat(f.format) != base) continue;
        const int b = bitsPerSample(f.format);
        // A requested depth has to match exactly, while a source's is a minimum: 10-bit 4:2:0
        // passes over the rows of 8 and 9 bits and takes that of 10.
        if (bits ? b == bits : b >= wanted) return f;
    }
    const std::string sampling = planarLayout(base).sampling;
    // Either a requested depth has no row, such as 11, or the source is deeper than the layout
    // goes, such as 10-bit pictures wanted as 4:1:1.
    if (bits)
        throw HostError(what + ": FFmpeg's libraries have no " + std::to_string(bits) + "-bit " + sampling +
                        " format; " + sampling + " is read at " + depthsOf(base) + " bits");
    throw HostError(what + ": FFmpeg's libraries have " + sampling + " at " + depthsOf(base) + " bits only, and " +
                    name + " pictures have " + std::to_string(sourceBits) + "; give bits= to have them reduced, or " +
                    "another format=");
}

const ClipPictureFormat* clipFormatOf(ColorFormat format) {
    for (const ClipPictureFormat& f : kClipFormats)
        if (f.format == format) return &f;
    return nullptr;
}

bool isFullRange(const AVFrame& picture) {
    if (picture.color_range == AVCOL_RANGE_JPEG) return true;
    for (const ClipPictureFormat& f : kClipFormats)
        if (picture.format == f.fullRange) return true;
    return false;
}

bool keepsPictures(AVPixelFormat source, const ClipPictureFormat& target) {
    // Without the test for AV_PIX_FMT_NONE, a source of unknown format would equal the missing
    // twin of a target that has none and be copied as it is.
    return source == target.pixels || (target.fullRange != AV_PIX_FMT_NONE && source == target.fullRange);
}

std::string describeFormat(ColorFormat format) {
    const PlanarLayout l = planarLayout(format);
    return std::to_string(bitsPerSample(format)) + "-bit " + (l.planes == 1 ? "grey" : l.sampling);
}

bool PictureConverter::handsOn(const AVFrame& picture) const {
    if (!picture.buf[0]) return false;  // not counted: only the decoder knows how long it lasts
    // A bottom-up picture's negative pitch could be a multiple of 16 too, hence the test of its
    // sign. A pitch of 1920 passes; 1928, 8 over, does not.
    for (int p = 0; p < vi_.planeCount(); ++p)
        if (reinterpret_cast<uintptr_t>(picture.data[p]) % kFrameAlign || picture.linesize[p] <= 0 ||
            picture.linesize[p] % kFrameAlign)
            return false;
    return true;
}

PVideoFrame PictureConverter::convert(const AVFrame& picture, IScriptEnvironment* env) {
    const AVPixelFormat source = static_cast<AVPixelFormat>(picture.format);
    // Cropping an odd size to the format's keeps the pictures' samples; any other difference
    // in size is a change of size within the stream, scaled to the first picture's.
    const PlanarLayout layout = planarLayout(target_.format);
    // For a 4:2:0 clip of 1920x1080, a 1921x1081 picture is over by 1 each way, less than 1 << 1,
    // and is cropped; one 1922 wide is scaled, as is any smaller one. With 4:4:4 the sizes have to
    // be equal.
    const bool sameSize = picture.width >= vi_.width && picture.height >= vi_.height &&
                          picture.width - vi_.width < (1 << layout.chromaShiftX) &&
                          picture.height - vi_.height < (1 << layout.chromaShiftY);
    // The decoder's picture itself, where the frame is its samples as they are, at the places
    // and pitches a host's frames have.
    if (sameSize && keepsPictures(source, target_) && handsOn(picture)) {
        // The clone takes references to the buffers, not a copy of the samples.
        // VideoDecoder::receive unreferences its picture once the sink returns, so the frame needs
        // references of its own.
        std::shared_ptr<AVFrame> held(av_frame_clone(&picture), [](AVFrame* f) { av_frame_free(&f); });
        if (!held) throw std::bad_alloc();
        return PVideoFrame(new ForeignFrame(vi_, held->data, held->linesize, held));
    }
    PVideoFrame frame = env->NewVideoFrame(vi_, 16);
    const uint8_t* const* planes = picture.data;
    const int* pitches = picture.linesize;
    if (!sameSize || !keepsPictures(source, target_)) {
        if (!sameSize) scaledSizes_ = true;
        // For a crop the scaler is told the clip's size as the source's, so it changes the format
        // without resampling; the extra column or row is left unread.
        const AVFrame& converted =
            scaler_.convert(picture.data, picture.linesize, sameSize ? vi_.width : picture.width,
                            sameSize ? vi_.height : picture.height, source, isFullRange(picture), vi_.width, vi_.height,
                            target_.pixels);
        planes = converted.data;
        pitches = converted.linesize;
    }
    // Rows go one at a time because the two pitches may differ, and only rowSize bytes of each,
    // which leaves out padding and cropped samples. With ptrdiff_t offsets a negative pitch walks
    // backwards.
    for (int p = 0; p < vi_.planeCount(); ++p) {
        const int rowSize = vi_.rowSize(p), h = vi_.planeHeight(p);
        uint8_t* dst = frame->GetWritePtr(p);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * frame->GetPitch(p),
                        planes[p] + static_cast<ptrdiff_t>(y) * pitches[p], static_cast<size_t>(rowSize));
    }
    return frame;
}

}  // namespace PellixHost
