/*
 * Turns a frame into a grey or RGB picture, packs its samples into PNG rows and has libpng encode
 * them into an OutputFile. writePng finishes the picture and rows before it opens the output, so a
 * plane the clip lacks is refused before the target is touched. libpng reports errors by longjmp
 * and the output by exceptions, and the two must not cross: the write callback keeps an
 * exception's text in a Sink, and writePng throws it once libpng has returned.
 */
#include "host/io/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/core/host_error.h"
#include "host/io/output_file.h"
#include "host/core/stream_metadata.h"

namespace PellixHost {

namespace {

// A picture of samples of `bits` bits (8, or 9 to 16 for a deep clip), one channel or RGB.
struct Picture {
    int width = 0, height = 0, bits = 8;
    bool rgb = false;
    std::vector<uint16_t> samples;  // rows of width (x3 for RGB) samples
    int channels() const { return rgb ? 3 : 1; }
    uint16_t* row(int y) { return samples.data() + static_cast<size_t>(y) * width * channels(); }
};

// Sample x of a plane's row at the clip's depth.
inline int sampleAt(const uint8_t* row, int x, bool deep) {
    if (!deep) return row[x];
    uint16_t s;
    // memcpy reads the sample in the host's byte order without asking the row to be aligned for
    // uint16_t.
    std::memcpy(&s, row + 2 * x, 2);
    return s;
}

// Copies plane p with its top left corner at (x0, y0) of pic. The caller must already have sized
// pic.samples so that the whole plane fits there.
void copyPlane(Picture& pic, int x0, int y0, const VideoInfo& vi, const VideoFrame& f, int p) {
    const bool deep = vi.BitsPerComponent() > 8;
    for (int y = 0; y < vi.planeHeight(p); ++y) {
        const uint8_t* in = f.GetReadPtr(p) + static_cast<ptrdiff_t>(y) * f.GetPitch(p);
        uint16_t* out = pic.row(y0 + y) + x0;
        for (int x = 0; x < vi.planeWidth(p); ++x) out[x] = static_cast<uint16_t>(sampleAt(in, x, deep));
    }
}

Picture makePicture(const VideoInfo& vi, const VideoFrame& f, PngView view) {
    Picture pic;
    pic.bits = vi.BitsPerComponent();
    // At 10 bits max is 1023 and shift is 2, which carries 8-bit levels to the clip's depth: 16
    // becomes 64 and 128 becomes 512.
    const int max = (1 << pic.bits) - 1, shift = pic.bits - 8;
    const auto clampSample = [max](int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > max ? max : v); };
    switch (view) {
        case PngView::Y:
        case PngView::U:
        case PngView::V: {
            const int p = view == PngView::Y ? PLANAR_Y : view == PngView::U ? PLANAR_U : PLANAR_V;
            if (p >= vi.planeCount())
                throw HostError(std::string("the clip is grey: it has no ") + (p == PLANAR_U ? "U" : "V") +
                                " plane (use --plane y or all)");
            pic.width = vi.planeWidth(p);
            pic.height = vi.planeHeight(p);
            pic.samples.resize(static_cast<size_t>(pic.width) * pic.height);
            copyPlane(pic, 0, 0, vi, f, p);
            break;
        }
        case PngView::AllPlanes:
            // Luma on top, U and V side by side below it at their own sizes: half the width for
            // 4:2:0 and 4:2:2, a quarter for 4:1:1, twice as wide as luma for 4:4:4.
            pic.width = std::max(vi.width, 2 * vi.planeWidth(PLANAR_U));
            pic.height = vi.height + vi.planeHeight(PLANAR_U);
            // The fill is neutral grey, and it stays visible where no plane is copied: for a 4:1:1
            // clip 720 wide, the chroma planes take 180 columns each and leave 360 beside them.
            pic.samples.assign(static_cast<size_t>(pic.width) * pic.height, static_cast<uint16_t>(128 << shift));
            copyPlane(pic, 0, 0, vi, f, PLANAR_Y);
            if (vi.planeCount() == 3) {
                copyPlane(pic, 0, vi.height, vi, f, PLANAR_U);
                copyPlane(pic, vi.planeWidth(PLANAR_U), vi.height, vi, f, PLANAR_V);
            }
            break;
        case PngView::Rgb:
            pic.width = vi.width;
            pic.height = vi.height;
            pic.rgb = true;
            pic.samples.resize(static_cast<size_t>(pic.width) * pic.height * 3);
            // The clip's matrix (BT.601 when it has none) and range (limited when unknown) in
            // 16-bit fixed point, at the clip's depth; each chroma sample covers the luma samples
            // it was taken from, and grey has no colour.
            const MatrixWeights w = matrixWeights(colourOf(vi).matrix);
            const double kg = 1 - w.kr - w.kb;
            const bool full = vi.range == ColorRange::Full;
            // Limited range has 219 steps of luma and 224 of chroma at 8 bits, so both are
            // stretched to 255: luma 235 becomes (235 - 16) * 255 / 219 = 255.
            const double luma = full ? 1.0 : 255.0 / 219, chroma = full ? 1.0 : 255.0 / 224;
            // 65536 stands for 1.0, so the limited-range luma factor 255 / 219 is held as 76309.
            const auto fixed = [](double v) { return static_cast<int64_t>(std::llround(v * 65536)); };
            // Red is luma plus 2 * (1 - kr) times V, and blue the same with kb and U. The green
            // factors follow from luma being kr * R + kg * G + kb * B, hence the division by kg.
            // With kr = 0.299 and full range, krv is 1.402 before scaling.
            const int64_t ky = fixed(luma), krv = fixed(chroma * 2 * (1 - w.kr)),
                          kgu = fixed(chroma * 2 * w.kb * (1 - w.kb) / kg),
                          kgv = fixed(chroma * 2 * w.kr * (1 - w.kr) / kg), kbu = fixed(chroma * 2 * (1 - w.kb));
            const int black = full ? 0 : 16 << shift;
            const bool colour = vi.planeCount() == 3, deep = shift > 0;
            for (int y = 0; y < vi.height; ++y) {
                const uint8_t* ly = f.GetReadPtr(PLANAR_Y) + static_cast<ptrdiff_t>(y) * f.GetPitch(PLANAR_Y);
                const uint8_t *lu = nullptr, *lv = nullptr;
                if (colour) {
                    // The clamp matters when the height is no multiple of the chroma step: with 5
                    // luma rows over 2 chroma rows, row 4 would ask for chroma row 2 and gets row
                    // 1. Columns are clamped the same way below.
                    const int cy = std::min(y >> vi.heightShift(PLANAR_U), vi.planeHeight(PLANAR_U) - 1);
                    lu = f.GetReadPtr(PLANAR_U) + static_cast<ptrdiff_t>(cy) * f.GetPitch(PLANAR_U);
                    lv = f.GetReadPtr(PLANAR_V) + static_cast<ptrdiff_t>(cy) * f.GetPitch(PLANAR_V);
                }
                uint16_t* out = pic.row(y);
                for (int x = 0; x < vi.width; ++x) {
                    const int cx = colour ? std::min(x >> vi.widthShift(PLANAR_U), vi.planeWidth(PLANAR_U) - 1) : 0;
                    const int64_t c = ky * int64_t(sampleAt(ly, x, deep) - black);
                    const int64_t d = colour ? sampleAt(lu, cx, deep) - (128 << shift) : 0;
                    const int64_t e = colour ? sampleAt(lv, cx, deep) - (128 << shift) : 0;
                    // Adding 32768, half of 65536, makes the shift round to nearest. Limited 8-bit
                    // luma 126 with neutral chroma gives 76309 * 110 + 32768 = 8426758, and
                    // shifted by 16 that is 128. Clamping comes last, because valid luma and
                    // chroma can combine to a colour outside RGB.
                    out[3 * x + 0] = clampSample((c + krv * e + 32768) >> 16);
                    out[3 * x + 1] = clampSample((c - kgu * d - kgv * e + 32768) >> 16);
                    out[3 * x + 2] = clampSample((c + kbu * d + 32768) >> 16);
                }
            }
            break;
    }
    return pic;
}

// The picture's rows as PNG stores them: bytes at 8 bits; deeper, 16-bit big-endian samples
// scaled to the full 16 bits by repeating their high bits below them (10-bit v becomes
// v << 6 | v >> 4), the depth recorded in sBIT so that v >> 6 gives them back.
std::vector<uint8_t> pngRows(const Picture& pic) {
    const size_t count = pic.samples.size();
    if (pic.bits <= 8) return std::vector<uint8_t>(pic.samples.begin(), pic.samples.end());
    // At 10 bits up is 6 and down is 4, so 1023 becomes 65472 | 63 = 65535 and white stays full
    // white. At 16 bits up is 0 and down is 16, which leaves the sample unchanged.
    const int up = 16 - pic.bits, down = pic.bits - up;
    std::vector<uint8_t> bytes(2 * count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned v = pic.samples[i];
        const unsigned wide = (v << up | v >> down) & 0xFFFF;
        bytes[2 * i] = static_cast<uint8_t>(wide >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(wide);
    }
    return bytes;
}

// What the write callback needs: the output, and the text of its first failure, which is empty
// while all writes have succeeded.
struct Sink {
    OutputFile* out;
    std::string error;
};

void writeData(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    // libpng is not told of a failed write and keeps sending data, which is dropped here so that
    // nothing follows the gap.
    if (!sink->error.empty()) return;
    // An exception must not unwind through libpng's C frames, so it ends here as text.
    try {
        sink->out->write(data, size);
    } catch (const std::exception& e) {
        sink->error = e.what();
    }
}
// Must exist although it does nothing: without a flush callback libpng falls back to its own,
// which treats the io pointer as a FILE, and here it is a Sink.
void flushData(png_structp) {}

// libpng requires that its error handler does not return. The message goes into the 256-byte
// buffer that writePng owns, cut if longer, and control resumes at the setjmp in encode.
void pngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(text, 256, "%s", message);
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame: libpng reports errors with longjmp.
bool encode(const Picture& pic, std::vector<png_bytep>& rows, Sink& sink, char* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, pngError, pngWarning);
    if (!png) {
        std::snprintf(error, 256, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; an error in any later libpng call comes back here with 1, and
    // both structures are freed. png and info are not changed between the setjmp and the last call
    // that can jump, so they still hold their values.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &sink, writeData, flushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height),
                 pic.bits > 8 ? 16 : 8, pic.rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pic.bits > 8) {
        png_color_8 significant{};
        const auto bits = static_cast<png_byte>(pic.bits);
        // libpng writes the grey field or the three colour fields according to the colour type, so
        // setting all of them serves both. sBIT has to be set before png_write_info, which writes
        // it.
        significant.gray = significant.red = significant.green = significant.blue = bits;
        png_set_sBIT(png, info, &significant);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

PngView parsePngPlane(const std::string& name) {
    if (name == "y") return PngView::Y;
    if (name == "u") return PngView::U;
    if (name == "v") return PngView::V;
    if (name == "all") return PngView::AllPlanes;
    throw HostError("unknown plane '" + name + "' (use y, u, v or all)");
}

void writePng(const std::string& path, const VideoInfo& vi, const VideoFrame& frame, PngView view,
              ExistingOutput existing) {
    const Picture pic = makePicture(vi, frame, view);
    std::vector<uint8_t> bytes = pngRows(pic);
    // Works for any sample size and channel count: a 16-bit RGB row 1920 wide has 11520 bytes. The
    // max avoids dividing by zero for a picture without rows.
    const size_t rowBytes = bytes.size() / std::max(pic.height, 1);
    std::vector<png_bytep> rows(static_cast<size_t>(pic.height));
    // The row pointers lead into bytes, which must be neither resized nor released before encode
    // returns.
    for (int y = 0; y < pic.height; ++y) rows[y] = bytes.data() + static_cast<size_t>(y) * rowBytes;
    OutputFile out(path, existing);
    try {
        Sink sink{&out, {}};
        char error[256] = "";
        const bool ok = encode(pic, rows, sink, error);
        // Checked before ok, because encode can return true after a failed write; without this
        // test an incomplete picture would reach finish().
        if (!sink.error.empty()) throw HostError(sink.error);
        if (!ok) throw HostError("cannot write the PNG " + out.name() + ": " + error);
        out.finish();
    } catch (const HostError& e) {
        out.discard();
        // When there is nothing to add about the target, the plain throw passes on the same
        // exception with its own type.
        if (out.describeKept().empty()) throw;
        throw HostError(std::string(e.what()) + "; " + out.describeKept());
    }
}

}  // namespace PellixHost
