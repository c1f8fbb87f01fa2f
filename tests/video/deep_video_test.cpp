// Deep samples through FFmpeg and back: every deep format FFmpeg has goes out as YUV4MPEG2 and
// FFV1 and is read by the ffmpeg tool as the same samples, FFmpeg's own YUV4MPEG2 files come
// back byte for byte, a 10-bit FFV1 file goes through VideoSource unchanged, .mp4 is High 10 at
// 9 and 10 bits and refused deeper, and a snapshot is a 16-bit PNG.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/runner_process.h"
#include "video/video_files.h"

namespace PellixTest {
namespace {

#ifdef PELLIX_HAVE_FFMPEG

// The deep formats FFmpeg's YUV4MPEG2 reader and FFV1 both have (neither has 14-bit grey).
struct DeepFormat {
    const char* layout;  // format= of TestClip
    int bits;
    const char* tag;     // the stream header's C tag and XYSCSS
};

const DeepFormat kDeepFormats[] = {
    {"420", 9, "C420p9 XYSCSS=420P9"},   {"420", 10, "C420p10 XYSCSS=420P10"}, {"420", 12, "C420p12 XYSCSS=420P12"},
    {"420", 14, "C420p14 XYSCSS=420P14"}, {"420", 16, "C420p16 XYSCSS=420P16"}, {"422", 9, "C422p9 XYSCSS=422P9"},
    {"422", 10, "C422p10 XYSCSS=422P10"}, {"422", 12, "C422p12 XYSCSS=422P12"}, {"422", 14, "C422p14 XYSCSS=422P14"},
    {"422", 16, "C422p16 XYSCSS=422P16"}, {"444", 9, "C444p9 XYSCSS=444P9"},   {"444", 10, "C444p10 XYSCSS=444P10"},
    {"444", 12, "C444p12 XYSCSS=444P12"}, {"444", 14, "C444p14 XYSCSS=444P14"}, {"444", 16, "C444p16 XYSCSS=444P16"},
    {"grey", 9, "Cmono9"},                {"grey", 10, "Cmono10"},               {"grey", 12, "Cmono12"},
    {"grey", 16, "Cmono16"},
};

std::string testClip(const std::string& layout, int bits, const std::string& size = "width=24, height=8, length=2") {
    return "TestClip(" + size + ", format=\"" + layout + "\", bits=" + std::to_string(bits) + ")";
}

std::string name(const DeepFormat& f) { return std::string(f.layout) + "p" + std::to_string(f.bits); }

// ffprobe's entries for the video track, "key=value" lines.
std::string probe(const std::string& path, const std::string& entries) {
    const RunnerResult r = runShell("ffprobe -v error -select_streams v -show_entries stream=" + entries +
                                    " -of default=noprint_wrappers=1 '" + path + "'");
    return r.status == 0 ? r.out : "ffprobe failed: " + r.err;
}

// Per layout, every depth: our TestClip as YUV4MPEG2 and as FFV1 read by the ffmpeg tool and
// written back as YUV4MPEG2 in the file's own pixel format (one ffmpeg for them all), which
// must hold our samples and tags (the tag of ffmpeg's YUV4MPEG2 of the FFV1 file names the
// pixel format it holds); and ffmpeg's YUV4MPEG2, with its XYSCSS and XCOLORRANGE, back through
// Y4MSource byte for byte.
class DeepRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(DeepRoundTrip, ThroughFfmpegBothWaysAsYuv4mpegAndFfv1) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    std::vector<DeepFormat> formats;
    std::vector<ParsedY4M> ours;
    std::string inputs, outputs;
    int input = 0;
    for (const DeepFormat& f : kDeepFormats) {
        if (std::string(f.layout) != GetParam()) continue;
        formats.push_back(f);
        const std::string script = testClip(f.layout, f.bits);
        const RunnerResult direct = runPellix({"run", "-e", script, "--quiet"});
        ASSERT_EQ(direct.status, 0) << direct.err;
        ours.push_back(parseY4M(direct.out));
        writeFile(dir + "/" + name(f) + ".y4m", direct.out);
        const RunnerResult mkv = runPellix({"run", "-e", script, "-o", dir + "/" + name(f) + ".mkv", "--quiet"});
        ASSERT_EQ(mkv.status, 0) << mkv.err;
        for (const char* ext : {"y4m", "mkv"}) {
            inputs += " -i '" + dir + "/" + name(f) + "." + ext + "'";
            outputs += " -map " + std::to_string(input++) + " -strict -1 -f yuv4mpegpipe '" + dir + "/" + name(f) + "." +
                       ext + ".ffmpeg.y4m'";
        }
    }
    const RunnerResult ffmpeg = runShell("ffmpeg -v error -nostdin -y" + inputs + outputs);
    ASSERT_EQ(ffmpeg.status, 0) << ffmpeg.err;
    for (size_t i = 0; i < formats.size(); ++i) {
        const DeepFormat& f = formats[i];
        SCOPED_TRACE(name(f));
        EXPECT_NE(ours[i].header.find(std::string(" ") + f.tag), std::string::npos) << ours[i].header;
        ASSERT_EQ(ours[i].frames.size(), 2u);
        for (const char* ext : {"y4m", "mkv"}) {
            SCOPED_TRACE(ext);
            const std::string path = dir + "/" + name(f) + "." + ext + ".ffmpeg.y4m";
            const std::string theirs = readFile(path);
            const ParsedY4M parsed = parseY4M(theirs);
            EXPECT_NE(parsed.header.find(std::string(" ") + f.tag), std::string::npos) << parsed.header;
            EXPECT_TRUE(parsed.frames == ours[i].frames);
            if (std::string(ext) != "y4m") continue;  // one of ffmpeg's files is enough for the way back
            const RunnerResult back = runPellix({"run", "-e", "Y4MSource(\"" + path + "\")", "--quiet"});
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_TRUE(back.out == theirs);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeepRoundTrip, ::testing::Values("420", "422", "444", "grey"));

TEST(DeepVideo, TenBitFfv1GoesThroughVideoSourceSampleForSample) {
    NEED_FFMPEG();
    const std::string source = videoFile("10bit.mkv"), out = scratchDir() + "/again.mkv";
    ASSERT_FALSE(source.empty());
    const RunnerResult r = runPellix({"run", "-e", "VideoSource(\"" + source + "\")", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // nothing converted
    EXPECT_EQ(probe(out, "codec_name,pix_fmt"), "codec_name=ffv1\npix_fmt=yuv420p10le\n");
    const std::vector<std::string> before = ffmpegFrames(source, "-pix_fmt yuv420p10le");
    ASSERT_EQ(before.size(), 20u);
    EXPECT_TRUE(ffmpegFrames(out, "-pix_fmt yuv420p10le") == before);
}

// The samples of a YUV4MPEG2 stream's frames, 16 bits each.
std::vector<uint16_t> samplesOf(const std::string& bytes) {
    std::vector<uint16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// The message with every %s the file's name as the runner quotes it.
std::string naming(std::string message, const std::string& file) {
    for (size_t at; (at = message.find("%s")) != std::string::npos;) message.replace(at, 2, file);
    return message;
}

// Runs the script into `file`, whose run must say `message` (with %s for the file) on standard
// error and fail when `refused`, else succeed. True when the file was written.
bool writes(const std::string& script, const std::string& file, const char* message, bool refused) {
    const RunnerResult r = runPellix({"run", "-e", script, "-o", file});
    EXPECT_NE(r.err.find(naming(message, file)), std::string::npos) << r.err;
    EXPECT_EQ(r.status, refused ? 1 : 0) << r.err;
    return r.status == 0;
}

// A deeper decode of our frames holds each of our samples times `factor`.
void expectScaled(const std::vector<std::string>& decoded, const std::vector<std::string>& ours, int factor) {
    ASSERT_EQ(decoded.size(), ours.size());
    for (size_t n = 0; n < decoded.size(); ++n) {
        std::vector<uint16_t> scaled = samplesOf(ours[n]);
        for (uint16_t& v : scaled) v = static_cast<uint16_t>(v * factor);
        EXPECT_TRUE(samplesOf(decoded[n]) == scaled) << "frame " << n;
    }
}

TEST(DeepVideo, Mp4IsH264High10AtNineAndTenBitsAndRefusedDeeper) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    struct Case {
        const char* layout;
        int bits;
        const char* output;
        const char* probed;  // ffprobe's profile and pix_fmt; "" when refused
        const char* message;
    };
    const Case cases[] = {
        {"420", 10, "ten.mp4", "profile=High 10\npix_fmt=yuv420p10le\n", ""},
        {"420", 10, "ten.mov", "profile=High 10\npix_fmt=yuv420p10le\n", ""},
        {"422", 10, "ten422.mp4", "profile=High 4:2:2\npix_fmt=yuv422p10le\n", ""},
        // libx264 has no 9-bit samples: twice each, exactly, in a 10-bit picture.
        {"420", 9, "nine.mp4", "profile=High 10\npix_fmt=yuv420p10le\n",
         "libx264 takes no 9-bit 4:2:0; '%s' gets the samples shifted up to 10-bit 4:2:0 (times 2, exactly)"},
        {"420", 12, "twelve.mp4", "",
         "'%s': libx264 takes at most 10-bit samples, and the clip is 12-bit 4:2:0; Pellix does not reduce the "
         "depth on its own: write it to .mkv, .nut or .avi (FFV1), or .y4m (YUV4MPEG2), or name an encoder here "
         "that takes it in '%s': --codec libx265"},
        {"444", 16, "sixteen.mov", "", "'%s': libx264 takes at most 10-bit samples, and the clip is 16-bit 4:4:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string file = dir + "/" + c.output;
        const std::string script = testClip(c.layout, c.bits, "width=64, height=48, length=3");
        if (writes(script, file, c.message, !*c.probed)) {
            EXPECT_EQ(probe(file, "codec_name,profile,pix_fmt"), std::string("codec_name=h264\n") + c.probed);
        }
    }
    // The 9-bit clip's samples come back doubled from a lossless encode (a quantiser of 0).
    const RunnerResult nine = runPellix({"run", "-e", testClip("420", 9, "width=64, height=48, length=3"), "--quiet"});
    const RunnerResult lossless =
        runPellix({"run", "-e", testClip("420", 9, "width=64, height=48, length=3"), "-o", dir + "/nine-lossless.mp4",
                   "--encoder-option", "crf=-1", "--encoder-option", "qp=0", "--quiet"});
    ASSERT_EQ(lossless.status, 0) << lossless.err;
    expectScaled(ffmpegFrames(dir + "/nine-lossless.mp4", "-pix_fmt yuv420p10le"), parseY4M(nine.out).frames, 2);
}

// Formats FFmpeg lacks: YUV4MPEG2 keeps them for pellix (with a word about FFmpeg), FFV1 gets the
// next depth it has, shifted exactly, and 4:1:1 deeper than 8 bits has no video file at all.
TEST(DeepVideo, FormatsFfmpegLacksAreKeptShiftedOrRefusedNeverReduced) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    struct Case {
        const char* layout;
        int bits;
        const char* tag;     // of our YUV4MPEG2
        const char* pixels;  // of the FFV1 file; "" when refused
        int factor;          // FFV1's samples over ours
        const char* message;
    };
    const Case cases[] = {
        {"411", 10, "C411p10", "", 0, "ffv1 does not take 10-bit 4:1:1, and FFmpeg's libraries have no such format to "
                                      "convert from; Pellix does not reduce the depth on its own: write it to .y4m"},
        {"grey", 14, "Cmono14", "gray16le", 4, "ffv1 takes no 14-bit grey; '%s' gets the samples shifted up to 16-bit grey"},
        {"420", 11, "C420p11 XYSCSS=420P11", "yuv420p12le", 2, "ffv1 takes no 11-bit 4:2:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string script = testClip(c.layout, c.bits), y4m = dir + "/" + c.layout + ".y4m",
                          mkv = dir + "/" + c.layout + ".mkv";
        const RunnerResult ours = runPellix({"run", "-e", script, "-o", y4m});
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_NE(ours.err.find("FFmpeg's YUV4MPEG2 reader has no"), std::string::npos) << ours.err;
        const std::string bytes = readFile(y4m);
        EXPECT_NE(parseY4M(bytes).header.find(std::string(" ") + c.tag), std::string::npos);
        const RunnerResult back = runPellix({"run", "-e", "Y4MSource(\"" + y4m + "\")", "--quiet"});
        EXPECT_TRUE(back.out == bytes);

        if (writes(script, mkv, c.message, !*c.pixels)) {
            expectScaled(ffmpegFrames(mkv, std::string("-pix_fmt ") + c.pixels), parseY4M(bytes).frames, c.factor);
        }
    }
}

#endif  // PELLIX_HAVE_FFMPEG

// A PNG's samples as stored: 8 or 16 bits, and the depth its sBIT chunk gives.
struct RawPng {
    int bitDepth = 0, channels = 0, significant = 0;
    unsigned width = 0, height = 0;
    std::vector<uint16_t> samples;
};

struct PngBytes {
    const std::string* bytes;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep to, png_size_t size) {
    auto* in = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (in->at + size > in->bytes->size()) png_error(png, "truncated");
    std::memcpy(to, in->bytes->data() + in->at, size);
    in->at += size;
}

// Only plain data in this frame: libpng reports errors with longjmp.
bool decodePng(PngBytes& in, RawPng& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &in, readPngBytes);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.channels = png_get_channels(png, info);
    png_color_8p sbit = nullptr;
    if (png_get_sBIT(png, info, &sbit) && sbit) out.significant = out.channels == 1 ? sbit->gray : sbit->red;
    out.samples.resize(static_cast<size_t>(out.width) * out.height * static_cast<size_t>(out.channels));
    png_bytepp rows = png_get_rows(png, info);
    size_t k = 0;
    for (unsigned y = 0; y < out.height; ++y)
        for (unsigned i = 0; i < out.width * static_cast<unsigned>(out.channels); ++i)
            out.samples[k++] = out.bitDepth == 16 ? static_cast<uint16_t>(rows[y][2 * i] << 8 | rows[y][2 * i + 1])
                                                  : rows[y][i];
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

RawPng readRawPng(const std::string& path) {
    const std::string bytes = readFile(path);
    PngBytes in{&bytes, 0};
    RawPng out;
    if (!decodePng(in, out)) return RawPng{};
    return out;
}

TEST(DeepVideo, SnapshotsOfDeepClipsAreSixteenBitPngs) {
    const std::string dir = scratchDir();
    for (int bits : {10, 16}) {
        SCOPED_TRACE(bits);
        const std::string script = "TestClip(width=32, height=16, length=2, bits=" + std::to_string(bits) + ")";
        const RunnerResult clip = runPellix({"run", "-e", script, "--start", "1", "--quiet"});
        ASSERT_EQ(clip.status, 0) << clip.err;
        const std::vector<uint16_t> samples = samplesOf(parseY4M(clip.out).frames.at(0));
        for (const char* plane : {"y", "all"}) {
            const std::string png = dir + "/" + plane + std::to_string(bits) + ".png";
            const RunnerResult r = runPellix({"snapshot", "-e", script, "--frame", "1", "--plane", plane, "-o", png});
            ASSERT_EQ(r.status, 0) << r.err;
            const RawPng p = readRawPng(png);
            EXPECT_EQ(p.bitDepth, 16);
            EXPECT_EQ(p.significant, bits);
            ASSERT_EQ(p.width, 32u);
            ASSERT_GE(p.samples.size(), 32u * 16);
            // The luma rows on top: each sample's bits at the top of 16, its high bits repeated below.
            for (size_t i = 0; i < 32u * 16; ++i) {
                const unsigned v = samples[i];
                ASSERT_EQ(p.samples[i], static_cast<uint16_t>(v << (16 - bits) | v >> (2 * bits - 16))) << i;
                ASSERT_EQ(p.samples[i] >> (16 - bits), v) << i;
            }
        }
        const std::string rgb = dir + "/rgb" + std::to_string(bits) + ".png";
        const RunnerResult r = runPellix({"snapshot", "-e", script, "--frame", "1", "--rgb", "-o", rgb});
        ASSERT_EQ(r.status, 0) << r.err;
        const RawPng p = readRawPng(rgb);
        EXPECT_EQ(p.bitDepth, 16);
        EXPECT_EQ(p.channels, 3);
        EXPECT_EQ(p.significant, bits);
    }
    // At 8 bits the PNG stays 8-bit, without sBIT.
    const std::string png = dir + "/y8.png";
    ASSERT_EQ(runPellix({"snapshot", "-e", "TestClip(width=32, height=16)", "--frame", "0", "-o", png}).status, 0);
    const RawPng p = readRawPng(png);
    EXPECT_EQ(p.bitDepth, 8);
    EXPECT_EQ(p.significant, 0);
}

}  // namespace
}  // namespace PellixTest
