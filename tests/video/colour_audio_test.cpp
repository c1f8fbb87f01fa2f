// Colour tags and audio carried from a video file through filters into the outputs, by ffprobe:
// the matrix, primaries, transfer, range and siting in the container or the stream header, and
// the audio packets copied as they are where the frames are the file's frames one for one.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "runner/runner_process.h"
#include "video/video_files.h"

namespace PellixTest {
namespace {

#ifdef PELLIX_HAVE_FFMPEG

std::string source(const std::string& path) { return "VideoSource(\"" + path + "\")"; }

// ffprobe's colour entries of the video track, "key=value" lines.
std::string colourOfFile(const std::string& path) {
    const RunnerResult r =
        runShell("ffprobe -v error -select_streams v -show_entries "
                 "stream=color_space,color_primaries,color_transfer,color_range,chroma_location "
                 "-of default=noprint_wrappers=1 '" + path + "'");
    return r.status == 0 ? r.out : "ffprobe failed: " + r.err;
}

// The payload checksums of a file's audio packets, in order, and the end of the last one in
// seconds (0 without audio).
struct AudioPackets {
    std::vector<std::string> sums;
    double end = 0;
};
AudioPackets audioOf(const std::string& path) {
    AudioPackets a;
    const RunnerResult r =
        runShell("ffmpeg -v error -nostdin -i '" + path + "' -map 0:a? -c copy -f framemd5 -");
    std::istringstream lines(r.out);
    std::string line;
    long long timeBase = 0;
    bool audio = false;  // with no audio track, ffmpeg writes the video's
    while (std::getline(lines, line)) {
        if (line.rfind("#tb 0: 1/", 0) == 0) timeBase = std::atoll(line.c_str() + 9);
        if (line.rfind("#media_type 0: ", 0) == 0) audio = line.substr(15) == "audio";
        if (line.empty() || line[0] == '#' || !audio) continue;
        // stream, dts, pts, duration, size, md5
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string f; std::getline(parts, f, ',');) fields.push_back(f.substr(f.find_first_not_of(' ')));
        if (fields.size() < 6) continue;
        a.sums.push_back(fields[5]);
        if (timeBase > 0) a.end = double(std::atoll(fields[2].c_str()) + std::atoll(fields[3].c_str())) / timeBase;
    }
    return a;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ColourAndAudio, ATaggedFileComesOutTaggedWithItsAudio) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    const std::string hd = videoFile("tagged.mp4"), hdr = videoFile("hdr.mkv");
    ASSERT_FALSE(hd.empty());
    ASSERT_FALSE(hdr.empty());
    const std::string bt709 =
        "color_range=tv\ncolor_space=bt709\ncolor_transfer=bt709\ncolor_primaries=bt709\nchroma_location=left\n";
    const std::string pq =
        "color_range=pc\ncolor_space=bt2020nc\ncolor_transfer=smpte2084\ncolor_primaries=bt2020\n"
        "chroma_location=topleft\n";
    const std::string none =
        "color_range=unknown\ncolor_space=unknown\ncolor_transfer=unknown\ncolor_primaries=unknown\n"
        "chroma_location=unspecified\n";
    struct Case {
        std::string input, script, output, colour;
        std::string note;  // what the run says ("" for nothing)
        bool audio = true;
    };
    const Case cases[] = {
        {hd, source(hd), "plain.mkv", bt709, ""},
        // Through the module's filters and the host's tools, into H.264's own header.
        {hd, source(hd) + ".px_lut(\"255 x -\").Crop(0, 0, -16, 0).AddBorders(8, 0, 8, 0)", "filtered.mp4", bt709, ""},
        {hd, "StackVertical(" + source(hd) + ", " + source(hd) + ".px_invert())", "stacked.mov", bt709, ""},
        {hdr, source(hdr), "pq.mkv", pq, ""},
        // MP4 takes FLAC only where FFmpeg is told to allow what is experimental.
        {hdr, source(hdr) + ".px_invert()", "pq.mp4", pq, "does not take the audio of '" + hdr + "', track 1 (flac)", false},
        // NUT has no place for them, nor FFV1: the run says what is lost.
        {hdr, source(hdr), "pq.nut", none,
         "NUT container (.nut) and ffv1 keep no colour tags; the clip's (matrix bt2020nc, primaries bt2020, "
         "transfer smpte2084, full range, chroma siting topleft) are left out of it (.mkv keeps them)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " to " + c.output);
        const std::string out = dir + "/" + c.output;
        const RunnerResult r = runPellix({"run", "-e", c.script, "-o", out, "--quiet", "--threads", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.note.empty()) EXPECT_EQ(r.err, "");
        else EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        EXPECT_EQ(colourOfFile(out), c.colour);
        const AudioPackets in = audioOf(c.input), got = audioOf(out);
        ASSERT_FALSE(in.sums.empty());
        EXPECT_EQ(got.sums, c.audio ? in.sums : std::vector<std::string>());
    }
}

TEST(ColourAndAudio, TheAudioGoesOnlyWhereTheFramesAreTheFilesOneForOne) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    const std::string f = videoFile("tagged.mp4"), pcm = videoFile("pcm.mov");
    ASSERT_FALSE(f.empty());
    ASSERT_FALSE(pcm.empty());
    const AudioPackets fAudio = audioOf(f), pcmAudio = audioOf(pcm);
    const std::string vs = source(f);
    const std::string test40 = "TestClip(width=64, height=48, length=40)";
    struct Case {
        std::string script;
        std::vector<std::string> options;
        std::string output;
        bool audio;          // the output has all of the file's audio
        std::string note;    // what the run says once ("" for nothing)
    };
    const Case cases[] = {
        {vs, {}, "a.mkv", true, ""},
        {vs + ".px_invert().ConvertToYV24()", {}, "b.mkv", true, ""},
        // The frames of the stack are the second clip's too.
        {"StackHorizontal(" + test40 + ", " + vs + ")", {}, "c.mkv", true, ""},
        {vs + ".Trim(2, 0)", {}, "d.mkv", false, "left out: Trim made the clip's frames other than the file's"},
        {vs + ".SelectEvery(2, 0)", {}, "e.mkv", false, "left out: SelectEvery made"},
        {vs + " + " + vs, {}, "f.mkv", false, "left out: Splice made"},
        {vs + ".Reverse()", {}, "g.mkv", false, "left out: Reverse made"},
        {vs + ".AssumeFPS(30, 1)", {}, "h.mkv", false, "left out: AssumeFPS made"},
        {vs, {"--start", "5"}, "i.mkv", false, "left out: the run starts at frame 5 (--start)"},
        {"StackHorizontal(" + vs + ", TestClip(width=64, height=48, length=50))", {}, "j.mkv", false,
         "left out: the clip has 50 frames and the file 40"},
        // The module's filters carry their first clip's: here a clip without audio.
        {test40 + ".px_merge(" + vs + ", " + vs + ")", {}, "k.mkv", false,
         "left out: the clip's frames do not come from that file"},
        {vs, {}, "l.y4m", false, "left out: YUV4MPEG2 holds no audio"},
        {vs, {"--no-audio"}, "m.mkv", false, ""},
        {vs + ".Trim(2, 0)", {"--no-audio"}, "n.mkv", false, ""},
        {source(pcm), {}, "o.mp4", false, "does not take the audio of '" + pcm + "', track 1 (pcm_s16le)"},
        {source(pcm), {}, "p.mov", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " to " + c.output);
        std::vector<std::string> args{"run", "-e", c.script, "-o", dir + "/" + c.output, "--quiet", "--threads", "4"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunnerResult r = runPellix(args);
        ASSERT_EQ(r.status, 0) << r.err;
        if (!c.note.empty()) {
            EXPECT_EQ(occurrences(r.err, c.note), 1u) << r.err;
            EXPECT_EQ(occurrences(r.err, "\n"), 1u) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        if (c.output.find(".y4m") != std::string::npos) continue;
        const AudioPackets& in = c.script.find("pcm") != std::string::npos ? pcmAudio : fAudio;
        const AudioPackets got = audioOf(dir + "/" + c.output);
        if (c.audio) EXPECT_EQ(got.sums, in.sums);
        else EXPECT_TRUE(got.sums.empty());
    }

    // eval --json names the file whose audio the clip's frames carry.
    const RunnerResult carried = runPellix({"eval", "--json", "-e", vs + ".px_invert()"});
    EXPECT_NE(carried.out.find("\"audio\": \"" + f + "\""), std::string::npos) << carried.out;
    const RunnerResult lost = runPellix({"eval", "--json", "-e", vs + ".Trim(1, 0)"});
    EXPECT_NE(lost.out.find("\"audio\": null"), std::string::npos) << lost.out;

    // --count ends the audio with the frames: 10 frames are 0.4 s, and the audio of 1.6 s is cut
    // at the packet that begins before their end.
    const std::string cut = dir + "/cut.mkv";
    const RunnerResult r = runPellix({"run", "-e", vs, "-o", cut, "--count", "10", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const AudioPackets& in = fAudio;
    const AudioPackets got = audioOf(cut);
    ASSERT_FALSE(got.sums.empty());
    EXPECT_LT(got.sums.size(), in.sums.size());
    EXPECT_TRUE(std::equal(got.sums.begin(), got.sums.end(), in.sums.begin()));
    EXPECT_GE(got.end, 0.4);
    EXPECT_LT(got.end, 0.4 + 0.05);
}

TEST(ColourAndAudio, TagsGoThroughYuv4mpeg2AndBack) {
    NEED_FFMPEG();
    const std::string dir = scratchDir();
    const std::string hdr = videoFile("hdr.mkv");
    ASSERT_FALSE(hdr.empty());
    // 10-bit 4:2:0 has no C tag for the siting: XCHROMALOC says it. XYSCSS, which says what the C
    // tag says, gives them room within FFmpeg's 95 characters.
    const std::string y4m = dir + "/pq.y4m";
    const RunnerResult wrote = runPellix({"run", "-e", source(hdr), "-o", y4m, "--quiet", "--no-audio"});
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_EQ(parseY4M(readFile(y4m)).header,
              "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420p10 XCOLORRANGE=FULL XCHROMALOC=TOPLEFT XCOLOR=9,9,16");
    // FFmpeg reads the stream (and ignores our tags); Pellix reads them back into a file.
    EXPECT_EQ(runShell("ffmpeg -v error -nostdin -i '" + y4m + "' -f null -").status, 0);
    const std::string mkv = dir + "/back.mkv";
    const RunnerResult back = runPellix({"run", "-e", "Y4MSource(\"" + y4m + "\")", "-o", mkv, "--quiet"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(colourOfFile(mkv),
              "color_range=pc\ncolor_space=bt2020nc\ncolor_transfer=smpte2084\ncolor_primaries=bt2020\n"
              "chroma_location=topleft\n");
}

#endif  // PELLIX_HAVE_FFMPEG

// The stream header's colour tags read and written: case, the short and long forms, what the C
// tag says already, names we do not know, and the length FFmpeg's reader takes.
TEST(ColourTags, Yuv4mpeg2HeadersKeepThem) {
    struct Case {
        std::string script;  // over IN, the input stream's header tags
        std::string in;
        std::string header;  // of the output; "" for an error
        std::string err;     // a part of standard error ("" for none)
    };
    const std::string two = "StackHorizontal(Y4MSource(\"IN\"), Y4MSource(\"IN2\"))";
    const Case cases[] = {
        {"Y4MSource(\"IN\")", "F25:1 C420jpeg XCOLOR=bt709", "YUV4MPEG2 W8 H4 F25:1 Ip A0:0 C420jpeg XCOLOR=BT709", ""},
        {"Y4MSource(\"IN\").px_invert()", "F25:1 C422 XCHROMALOC=CENTER XCOLOR=BT709,2,smpte170m",
         "YUV4MPEG2 W8 H4 F25:1 Ip A0:0 C422 XCHROMALOC=CENTER XCOLOR=1,2,6", ""},
        // 8-bit 4:2:0 says left, center and top-left in its C tag; top needs XCHROMALOC.
        {"Y4MSource(\"IN\")", "F25:1 XCHROMALOC=TOP", "YUV4MPEG2 W8 H4 F25:1 Ip A0:0 XCHROMALOC=TOP", ""},
        {"Y4MSource(\"IN\")", "F25:1 C420jpeg XCHROMALOC=LEFT", "", "C420jpeg and XCHROMALOC=LEFT name different chroma sitings"},
        // 4:4:4 and grey have no siting to keep.
        {"Y4MSource(\"IN\")", "F25:1 C444 XCHROMALOC=LEFT", "YUV4MPEG2 W8 H4 F25:1 Ip A0:0 C444", ""},
        {"Y4MSource(\"IN\")", "F25:1 C420jpeg XCOLOR=BT.709 XCOMMENT=x",
         "YUV4MPEG2 W8 H4 F25:1 Ip A0:0 C420jpeg XCOLOR=BT.709 XCOMMENT=x", "'XCOLOR=BT.709' is not matrix"},
        {"Y4MSource(\"IN\")", "F25:1 C420jpeg XCOLOR=1,2,99", "YUV4MPEG2 W8 H4 F25:1 Ip A0:0 C420jpeg XCOLOR=1,2,99",
         "'XCOLOR=1,2,99' is not matrix"},
        // Beyond 95 characters FFmpeg's reader takes no header: an XYSCSS that says what the C tag
        // says goes first, then ours, and the run says so.
        {"Y4MSource(\"IN\")", "F30000:1001 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2 XCOMMENT=a-long-header XCOLOR=BT709",
         "YUV4MPEG2 W8 H4 F30000:1001 Ip A1:1 C420mpeg2 XCOLOR=BT709 XCOMMENT=a-long-header", ""},
        {"Y4MSource(\"IN\")", "F30000:1001 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2 XCOMMENT=made-for-a-header-that-is-long-enough XCOLOR=BT709",
         "YUV4MPEG2 W8 H4 F30000:1001 Ip A1:1 C420mpeg2 XCOMMENT=made-for-a-header-that-is-long-enough",
         "leaves out XCOLOR=BT709: with it the header would be longer than the 95 characters"},
        // Stacked clips: the first one's tags stand, filled in by the others'.
        {two, "F25:1 C420jpeg", "YUV4MPEG2 W16 H4 F25:1 Ip A0:0 C420jpeg XCOLOR=SMPTE170M", ""},
    };
    const std::string dir = scratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string script = c.script;
        const std::string in = dir + "/in.y4m", in2 = dir + "/in2.y4m";
        writeFile(in, makeY4M(8, 4, 2, c.in));
        writeFile(in2, makeY4M(8, 4, 2, "F25:1 C420jpeg XCOLOR=SMPTE170M"));
        for (size_t at; (at = script.find("\"IN2\"")) != std::string::npos;) script.replace(at, 5, "\"" + in2 + "\"");
        for (size_t at; (at = script.find("\"IN\"")) != std::string::npos;) script.replace(at, 4, "\"" + in + "\"");
        const RunnerResult r = runPellix({"run", "-e", script, "--quiet"});
        if (c.header.empty()) {
            EXPECT_NE(r.status, 0);
        } else {
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(parseY4M(r.out).header, c.header);
            EXPECT_LE(parseY4M(r.out).header.size(), 95u);
        }
        if (c.err.empty()) EXPECT_EQ(r.err, "");
        else EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Tagged otherwise, the second clip is named.
    writeFile(dir + "/a.y4m", makeY4M(8, 4, 1, "F25:1 C420jpeg XCOLOR=BT709"));
    writeFile(dir + "/b.y4m", makeY4M(8, 4, 1, "F25:1 C420jpeg XCOLOR=SMPTE170M XCOLORRANGE=FULL"));
    const RunnerResult r = runPellix(
        {"run", "-e", "StackVertical(Y4MSource(\"" + dir + "/a.y4m\"), Y4MSource(\"" + dir + "/b.y4m\"))", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parseY4M(r.out).header, "YUV4MPEG2 W8 H8 F25:1 Ip A0:0 C420jpeg XCOLORRANGE=FULL XCOLOR=BT709");
    EXPECT_NE(r.err.find("StackVertical: clip 2 is tagged matrix smpte170m where clip 1 has bt709, primaries "
                         "smpte170m where clip 1 has bt709, transfer smpte170m where clip 1 has bt709; the result is "
                         "tagged as clip 1"),
              std::string::npos)
        << r.err;
}

// The picture of --rgb goes through the clip's matrix and range: BT.709 and BT.601 differ by
// many levels on a saturated colour.
TEST(ColourTags, RgbSnapshotsUseTheClipsMatrixAndRange) {
    const std::string dir = scratchDir();
    struct Case {
        const char* tags;
        double kr, kb;
        bool full;
    };
    const Case cases[] = {
        {"C444", 0.299, 0.114, false},
        {"C444 XCOLOR=BT709", 0.2126, 0.0722, false},
        {"C444 XCOLOR=BT2020NC,BT2020,SMPTE2084 XCOLORRANGE=FULL", 0.2627, 0.0593, true},
    };
    const int y = 120, u = 90, v = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        std::string stream = "YUV4MPEG2 W4 H2 F25:1 " + std::string(c.tags) + "\nFRAME\n";
        for (int plane : {y, u, v}) stream += std::string(8, static_cast<char>(plane));
        const std::string in = dir + "/in.y4m", png = dir + "/out.png";
        writeFile(in, stream);
        const RunnerResult r =
            runPellix({"snapshot", "-e", "Y4MSource(\"" + in + "\")", "--frame", "0", "--rgb", "-o", png});
        ASSERT_EQ(r.status, 0) << r.err;
        const Png p = readPng(png);
        ASSERT_EQ(p.channels, 3u);
        const double ys = c.full ? y : (y - 16) * 255.0 / 219, cs = c.full ? 1.0 : 255.0 / 224;
        const double pb = (u - 128) * cs, pr = (v - 128) * cs, kg = 1 - c.kr - c.kb;
        const double rgb[3] = {ys + 2 * (1 - c.kr) * pr, ys - 2 * c.kb * (1 - c.kb) / kg * pb - 2 * c.kr * (1 - c.kr) / kg * pr,
                               ys + 2 * (1 - c.kb) * pb};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p.pixels[static_cast<size_t>(k)], std::clamp(rgb[k], 0.0, 255.0), 1.0) << "channel " << k;
    }
}

}  // namespace
}  // namespace PellixTest
