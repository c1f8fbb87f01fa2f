// The runner on every planar format: YUV4MPEG2 tags read and kept, the sources' format=, stacks
// placing chroma by the subsampling, snapshots laid out and coloured by it, and eval naming it.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

struct FormatCase {
    const char* name;  // TestClip's and BlankClip's format=
    const char* tag;   // the YUV4MPEG2 C tag
    const char* description;
    int sx, sy;  // chroma subsampling; 0 for grey
};

const FormatCase kFormats[] = {
    {"420", "C420jpeg", "YUV 4:2:0", 2, 2}, {"422", "C422", "YUV 4:2:2", 2, 1}, {"444", "C444", "YUV 4:4:4", 1, 1},
    {"411", "C411", "YUV 4:1:1", 4, 1},     {"grey", "Cmono", "grey", 0, 0},
};

TEST(RunnerFormats, StreamsKeepTheirColourSpaceThroughFilesPipesAndFilters) {
    const std::string dir = scratchDir();
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string input = makeY4M(24, 6, 3, std::string("F25:1 Ip A1:1 ") + f.tag);
        writeFile(dir + "/in.y4m", input);
        const ParsedY4M in = parseY4M(input);
        ASSERT_EQ(in.frames.size(), 3u);
        const std::string expectedHeader = std::string("YUV4MPEG2 W24 H6 F25:1 Ip A1:1 ") + f.tag;
        // Inverting twice, chroma too, is the identity: every plane is read and written whole.
        for (const std::string& source : {"\"" + dir + "/in.y4m\"", std::string("\"-\"")}) {
            const RunnerResult r = runPellix(
                {"run", "-e", "Y4MSource(" + source + ").px_invert(U=3, V=3).px_invert(U=3, V=3)", "--quiet"}, input);
            ASSERT_EQ(r.status, 0) << r.err;
            const ParsedY4M out = parseY4M(r.out);
            EXPECT_EQ(out.header, expectedHeader);
            EXPECT_EQ(out.frames, in.frames);
            EXPECT_EQ(r.out.size(), input.size());
        }
        const RunnerResult summary = runPellix({"eval", "-e", "Y4MSource(\"" + dir + "/in.y4m\")"});
        EXPECT_EQ(summary.out, std::string("clip: 24x6 ") + f.description + " 8-bit, 3 frames, 25/1 fps, progressive, pixel aspect 1:1\n");

        const RunnerResult made = runPellix(
            {"run", "-e", std::string("TestClip(width=24, height=6, length=2, format=\"") + f.name + "\")", "--quiet"});
        ASSERT_EQ(made.status, 0) << made.err;
        const ParsedY4M test = parseY4M(made.out);
        // A made 4:2:0 clip has no siting to tell, and so no C tag; the others name their format.
        EXPECT_EQ(test.header.substr(test.header.rfind(' ') + 1), f.sy == 2 ? "A1:1" : f.tag);
        ASSERT_EQ(test.frames.size(), 2u);
        EXPECT_EQ(test.frames[0].size(), in.frames[0].size());
    }
}

// Two blank clips side by side or one above the other: each plane of the result holds the first
// clip's value up to that clip's own plane size, then the second's. With the right shift, the
// first clip's chroma ends exactly where its luma does; a snapshot in colour shows the two
// colours meeting at the luma boundary, whatever the subsampling.
TEST(RunnerFormats, StacksAndSnapshotsPlaceChromaByTheSubsampling) {
    const std::string dir = scratchDir();
    for (const FormatCase& f : kFormats) {
        for (const bool horizontal : {true, false}) {
            SCOPED_TRACE(std::string(f.name) + (horizontal ? " horizontal" : " vertical"));
            const std::string fmt = std::string("format=\"") + f.name + "\"";
            const std::string script = std::string(horizontal ? "StackHorizontal" : "StackVertical") +
                                       "(BlankClip(8, 4, 1, y=81, u=90, v=240, " + fmt + "), BlankClip(8, 4, 1, y=145, "
                                       "u=54, v=34, " + fmt + "))";
            const RunnerResult r = runPellix({"run", "-e", script, "--quiet"});
            ASSERT_EQ(r.status, 0) << r.err;
            const ParsedY4M out = parseY4M(r.out);
            ASSERT_EQ(out.frames.size(), 1u);
            const int width = horizontal ? 16 : 8, height = horizontal ? 4 : 8;
            const std::string& frame = out.frames[0];
            const int planes = f.sx ? 3 : 1;
            const int cw = f.sx ? width / f.sx : 0, ch = f.sy ? height / f.sy : 0;
            ASSERT_EQ(frame.size(), size_t(width * height + (planes - 1) * cw * ch));
            const uint8_t first[3] = {81, 90, 240}, second[3] = {145, 54, 34};
            size_t at = 0;
            for (int p = 0; p < planes; ++p) {
                const int pw = p ? cw : width, ph = p ? ch : height;
                for (int y = 0; y < ph; ++y)
                    for (int x = 0; x < pw; ++x) {
                        const bool inFirst = horizontal ? x < pw / 2 : y < ph / 2;
                        ASSERT_EQ(uint8_t(frame[at++]), inFirst ? first[p] : second[p]) << p << " " << x << "," << y;
                    }
            }

            // --rgb: every pixel of the first clip is red, every one of the second green.
            ASSERT_EQ(runPellix({"snapshot", "-e", script, "--frame", "0", "-o", dir + "/rgb.png", "--rgb"}).status, 0);
            const Png rgb = readPng(dir + "/rgb.png");
            ASSERT_EQ(rgb.width, unsigned(width));
            ASSERT_EQ(rgb.height, unsigned(height));
            ASSERT_EQ(rgb.channels, 3u);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool inFirst = horizontal ? x < width / 2 : y < height / 2;
                    const uint8_t* px = &rgb.pixels[3 * (size_t(y) * width + x)];
                    if (!f.sx) {
                        // Grey has no colour: the two luma values in grey.
                        EXPECT_EQ(px[0], px[1]);
                        EXPECT_EQ(px[1], px[2]);
                    } else {
                        EXPECT_GE(px[inFirst ? 0 : 1], 250) << x << "," << y;
                        EXPECT_LE(px[inFirst ? 1 : 0], 5) << x << "," << y;
                    }
                }

            // --plane all: luma on top, U and V side by side below at their own sizes.
            ASSERT_EQ(runPellix({"snapshot", "-e", script, "--frame", "0", "-o", dir + "/all.png", "--plane", "all"}).status,
                      0);
            const Png all = readPng(dir + "/all.png");
            const int allWidth = std::max(width, 2 * cw);
            ASSERT_EQ(all.width, unsigned(allWidth));
            ASSERT_EQ(all.height, unsigned(height + ch));
            EXPECT_EQ(all.pixels[0], 81);
            if (f.sx) {
                EXPECT_EQ(all.pixels[size_t(height) * allWidth], 90);        // U's first sample
                EXPECT_EQ(all.pixels[size_t(height) * allWidth + cw], 240);  // V's first sample
            }
        }
    }
}

}  // namespace
}  // namespace PellixTest
