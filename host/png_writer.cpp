/*
 * Turns one frame into an 8-bit grey or RGB picture and writes it as a PNG. writePng first has
 * makePicture build the whole picture in memory, so a plane the clip lacks is refused before the
 * output is opened. encode then drives libpng, whose output comes back through writeData to the
 * OutputFile. Errors take two ways out: libpng's own by longjmp, the output's as text kept in Sink
 * until encode has returned.
 */
#include "host/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host_error.h"
#include "host/output_file.h"

namespace PellixHost {

namespace {

struct Picture {
    int width = 0, height = 0;
    bool rgb = false;
    std::vector<uint8_t> pixels;  // rows of width (x3 for RGB) bytes
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width * (rgb ? 3 : 1); }
};

// x0 counts bytes, which are pixels only in a grey picture. The picture must already be large
// enough for the plane at that place.
void copyPlane(Picture& pic, int x0, int y0, const VideoInfo& vi, const VideoFrame& f, int p) {
    for (int y = 0; y < vi.planeHeight(p); ++y)
        std::memcpy(pic.row(y0 + y) + x0, f.GetReadPtr(p) + static_cast<ptrdiff_t>(y) * f.GetPitch(p), vi.planeWidth(p));
}

uint8_t clampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Expects 8-bit samples: planes are read one byte per sample.
Picture makePicture(const VideoInfo& vi, const VideoFrame& f, PngView view) {
    Picture pic;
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
            pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
            copyPlane(pic, 0, 0, vi, f, p);
            break;
        }
        case PngView::AllPlanes:
            // Luma on top, U and V side by side below it at their own sizes: half the width for
            // 4:2:0 and 4:2:2, a quarter for 4:1:1, twice as wide as luma for 4:4:4.
            pic.width = std::max(vi.width, 2 * vi.planeWidth(PLANAR_U));
            pic.height = vi.height + vi.planeHeight(PLANAR_U);
            // Mid grey shows wherever no plane lands. A 720x480 picture in 4:4:4 becomes 1440x960,
            // and the top right quarter beside the luma keeps this value.
            pic.pixels.assign(static_cast<size_t>(pic.width) * pic.height, 128);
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
            pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height * 3);
            // BT.601 studio range in 16-bit fixed point; each chroma sample covers the luma
            // samples it was taken from, and grey has no colour.
            const bool colour = vi.planeCount() == 3;
            for (int y = 0; y < vi.height; ++y) {
                const uint8_t* ly = f.GetReadPtr(PLANAR_Y) + static_cast<ptrdiff_t>(y) * f.GetPitch(PLANAR_Y);
                const uint8_t *lu = nullptr, *lv = nullptr;
                if (colour) {
                    // In 4:2:0, rows 6 and 7 both use chroma row 3. The min keeps the index inside
                    // the plane: if 5 rows come with 2 chroma rows, row 4 gives 4 >> 1 = 2 and is
                    // held at 1.
                    const int cy = std::min(y >> vi.heightShift(PLANAR_U), vi.planeHeight(PLANAR_U) - 1);
                    lu = f.GetReadPtr(PLANAR_U) + static_cast<ptrdiff_t>(cy) * f.GetPitch(PLANAR_U);
                    lv = f.GetReadPtr(PLANAR_V) + static_cast<ptrdiff_t>(cy) * f.GetPitch(PLANAR_V);
                }
                uint8_t* out = pic.row(y);
                for (int x = 0; x < vi.width; ++x) {
                    const int cx = colour ? std::min(x >> vi.widthShift(PLANAR_U), vi.planeWidth(PLANAR_U) - 1) : 0;
                    // Luma counts from 16 and chroma from 128, the neutral value. Adding 32768,
                    // half of 65536, rounds before the shift. Without colour, luma 235 gives 76309
                    // * 219 + 32768 = 16744439, which shifts down to 255; luma 255 gives 278,
                    // which clampByte cuts to 255.
                    const int c = 76309 * (ly[x] - 16), d = colour ? lu[cx] - 128 : 0, e = colour ? lv[cx] - 128 : 0;
                    out[3 * x + 0] = clampByte((c + 104597 * e + 32768) >> 16);
                    out[3 * x + 1] = clampByte((c - 25675 * d - 53279 * e + 32768) >> 16);
                    out[3 * x + 2] = clampByte((c + 132201 * d + 32768) >> 16);
                }
            }
            break;
    }
    return pic;
}

struct Sink {
    OutputFile* out;
    std::string error;
};

void writeData(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    // After the first failure the remaining data is dropped; libpng is not told and runs on to its
    // end.
    if (!sink->error.empty()) return;
    // An exception must not travel through libpng's C code, so its text is kept here and writePng
    // throws it again.
    try {
        sink->out->write(data, size);
    } catch (const std::exception& e) {
        sink->error = e.what();
    }
}
// OutputFile keeps no buffer, so there is nothing to flush. It is still passed, because libpng
// would otherwise use a default that takes the io pointer for a FILE.
void flushData(png_structp) {}

void pngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    // The buffer is the 256-byte array in writePng; a longer message is cut to fit.
    std::snprintf(text, 256, "%s", message);
    // libpng does not allow its error function to return. The jump lands at the setjmp in encode.
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame: libpng reports errors with longjmp.
bool encode(Picture& pic, std::vector<png_bytep>& rows, Sink& sink, char* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, pngError, pngWarning);
    if (!png) {
        std::snprintf(error, 256, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Any libpng error below comes back here with a nonzero setjmp. png and info are set before it
    // and not changed until the end, so both still hold their values for the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &sink, writeData, flushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height), 8,
                 pic.rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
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

void writePng(const std::string& path, const VideoInfo& vi, const VideoFrame& frame, PngView view) {
    Picture pic = makePicture(vi, frame, view);
    std::vector<png_bytep> rows(static_cast<size_t>(pic.height));
    // The row pointers lead into pic.pixels, which must not be resized until encode is done.
    for (int y = 0; y < pic.height; ++y) rows[y] = pic.row(y);
    OutputFile out(path);
    try {
        Sink sink{&out, {}};
        char error[256] = "";
        const bool ok = encode(pic, rows, sink, error);
        // Checked before ok: encode can return true although the output failed, since writeData
        // does not report that to libpng.
        if (!sink.error.empty()) throw HostError(sink.error);
        if (!ok) throw HostError("cannot write the PNG " + out.name() + ": " + error);
        out.finish();
    } catch (const HostError& e) {
        out.discard();
        if (out.describeKept().empty()) throw;
        throw HostError(std::string(e.what()) + "; " + out.describeKept());
    }
}

}  // namespace PellixHost
