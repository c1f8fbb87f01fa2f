// The clip tools through the host's function table: rectangles, borders, frame selections and
// planes, at 8 bits and deeper, against pictures computed here sample by sample.
#include <gtest/gtest.h>

#include <cstring>

#include "host/functions/host_functions.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

using PellixHost::SourceRegistry;

// Runs the clip tools by name through the host's function table and compares the frames they give
// with pictures worked out here. The fixture registers the host functions in the environment of
// its ModuleHost. A test makes clips from images with host.clip, passes them through tool and
// reads the result back with frame, while refusals are read as text through errorOf. For
// selections, numbered writes each frame's number into its luma and frameNumbers reads it back, so
// that an order of frames can be compared as a list of integers.
class ClipTools : public ::testing::Test {
protected:
    ClipTools() : registry(1) { PellixHost::registerHostFunctions(host.env, registry); }

    // Calls a tool and returns its clip.
    PClip tool(const std::string& name, std::vector<AVSValue> positional, const std::vector<NamedArg>& named = {}) {
        return host.call(name, positional, named).AsClip();
    }
    // The picture is read with the clip's own VideoInfo, because a tool may have changed the size
    // or the format.
    Image frame(const PClip& clip, int n = 0) { return readImage(clip->GetFrame(n, &host.env), clip->GetVideoInfo()); }
    // A clip of `frames` frames whose every luma sample is the frame's number, chroma random.
    PClip numbered(int frames, ColorFormat format = ColorFormat::YV12) {
        std::vector<Image> images;
        for (int k = 0; k < frames; ++k) {
            // The frame number also goes to randomImage, so the chroma can differ between frames
            // and show a frame whose luma and chroma come from different places.
            Image img = randomImage(8, 4, static_cast<uint32_t>(k), 0, format);
            // Every luma sample is overwritten with k, which at 8 bits has to stay below 256 to be
            // read back unchanged.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x) img.setSample(PLANAR_Y, x, y, k);
            images.push_back(img);
        }
        return host.clip(images);
    }
    // The frame numbers a selection gives, read back from the luma.
    std::vector<int> frameNumbers(const PClip& clip) {
        std::vector<int> out;
        // One sample is enough, since numbered fills the whole luma plane with one value; column
        // 3, row 1 lies inside its 8x4 frames.
        for (int n = 0; n < clip->GetVideoInfo().numFrames; ++n) out.push_back(frame(clip, n).sample(PLANAR_Y, 3, 1));
        return out;
    }

    // Declared before registry, so it is built first and destroyed last; the constructor's body
    // runs once both exist.
    ModuleHost host;
    SourceRegistry registry;
};

// The list mixes chroma layouts, grey clips and depths of 8, 10, 12 and 16 bits. Sizes and offsets
// used with all of it must suit the coarsest layout in each direction: multiples of 4 across for
// 4:1:1 and of 2 down for 4:2:0.
const ColorFormat kFormats[] = {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411,
                                ColorFormat::Y8, ColorFormat::YUV420P10, ColorFormat::YUV444P16, ColorFormat::Y12};

TEST_F(ClipTools, CropKeepsTheRectangleOfEveryPlane) {
    struct Case {
        int left, top, width, height;  // as the script gives them
        int x, y, w, h;                // the rectangle they mean in a 32x16 picture
    };
    // A width or height of 0 reaches to the far edge, and a negative one is cut off from that
    // edge: {4, 0, -8, -4} leaves 32 - 4 - 8 = 20 columns and 16 - 0 - 4 = 12 rows.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 32, 16}, {4, 8, 0, 0, 4, 8, 28, 8}, {4, 0, -8, -4, 4, 0, 20, 12}, {8, 4, 16, 8, 8, 4, 16, 8},
        {0, 0, 4, 2, 0, 0, 4, 2},
    };
    for (const ColorFormat f : kFormats) {
        const Image src = randomImage(32, 16, 7, 0, f);
        const PClip clip = host.clip(src);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pixelTypeName(f)) + " Crop(" + std::to_string(c.left) + ", " + std::to_string(c.top) +
                         ", " + std::to_string(c.width) + ", " + std::to_string(c.height) + ")");
            const Image out = frame(tool("Crop", {clip, c.left, c.top, c.width, c.height}));
            // The size is settled before the samples, because the loops below run over the planes
            // of out: a picture too small would be compared only in part, and one too large would
            // read outside src.
            ASSERT_EQ(out.width, c.w);
            ASSERT_EQ(out.height, c.h);
            ASSERT_EQ(out.format, f);
            const VideoInfo vi = src.info();
            // The corner of the rectangle is scaled down for each plane: a left edge of 8 is
            // column 8 in luma but column 8 >> 2 = 2 in the chroma of 4:1:1.
            for (int p = 0; p < out.planeCount(); ++p)
                for (int y = 0; y < out.planeHeight(p); ++y)
                    for (int x = 0; x < out.planeWidth(p); ++x)
                        ASSERT_EQ(out.sample(p, x, y),
                                  src.sample(p, x + (c.x >> vi.widthShift(p)), y + (c.y >> vi.heightShift(p))))
                            << "plane " << p << " at " << x << "," << y;
        }
    }
}

// Crop and the planes show their inputs' frames without copying them: a filter that writes into
// what they give gets a copy (at any depth), and the input stays as it was.
TEST_F(ClipTools, FiltersWritingIntoCropsAndPlanesLeaveTheirInputAlone) {
    const Image src = randomImage(16, 8, 9);
    const PClip clip = host.clip(src);
    const Image inverted = frame(tool("px_invert", {tool("Crop", {clip, 4, 2, 8, 4})}, {{"U", 3}, {"V", 3}}));
    const Image luma = frame(tool("px_invert", {tool("ExtractY", {clip})}));
    // Sample (0, 0) of the cropped picture is sample (4, 2) of the source, hence the offsets.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(inverted.at(PLANAR_Y, x, y), 255 - src.at(PLANAR_Y, x + 4, y + 2));
    EXPECT_EQ(luma.at(PLANAR_Y, 5, 3), 255 - src.at(PLANAR_Y, 5, 3));
    // Read only after both inverted frames were made: had px_invert written through a shared
    // frame, the source would now differ from src.
    EXPECT_TRUE(frame(clip) == src);

    // The same at 16 bits, with the write done by hand on the cropped frame instead of by a
    // filter.
    const Image deep = randomImage(16, 8, 10, 0, ColorFormat::YUV444P16);
    const PClip deepClip = host.clip(deep);
    const PClip cropped = tool("Crop", {deepClip, 2, 1, 6, 3});
    PVideoFrame view = cropped->GetFrame(0, &host.env);
    EXPECT_FALSE(view->IsWritable());
    // MakeWritable has to come before GetWritePtr: it puts a copy of its own in view, and the
    // zeros then go into that copy.
    ASSERT_TRUE(host.env.MakeWritable(&view));
    // The row size counts bytes, 6 samples of 2 bytes here, so exactly the first luma row is
    // cleared.
    std::memset(view->GetWritePtr(PLANAR_Y), 0, static_cast<size_t>(view->GetRowSize(PLANAR_Y)));
    const Image copy = readImage(view, cropped->GetVideoInfo());
    EXPECT_EQ(copy.sample(PLANAR_Y, 0, 0), 0);
    // The last sample of the 6x3 crop in a plane nobody wrote to: (5, 2) comes from (5 + 2, 2 + 1)
    // = (7, 3), so the copy must hold all planes, down to the far corner.
    EXPECT_EQ(copy.sample(PLANAR_V, 5, 2), deep.sample(PLANAR_V, 7, 3));
    EXPECT_TRUE(frame(deepClip) == deep);
}

TEST_F(ClipTools, CropAndAddBordersRefuseWhatSplitsChromaOrLeavesThePicture) {
    const PClip yv12 = host.clip(Image(32, 16)), yv411 = host.clip(Image(32, 16, 0, -1, -1, ColorFormat::YV411));
    struct Case {
        PClip clip;
        const char* name;
        std::vector<AVSValue> args;
        const char* message;
    };
    // The edges are what must fall between chroma samples, wherever they come from: a height of -1
    // puts the bottom edge at row 16 - 1 = 15. The cases that go past the picture end on even
    // edges, 16 + 18 = 34 and 8 + 10 = 18, so that the chroma rule does not answer first. The wide
    // border gives 16400 + 32 = 16432 columns.
    const Case cases[] = {
        {yv12, "Crop", {3, 0, 0, 0}, "Crop: the left edge (column 3) splits the chroma samples of 4:2:0, which are 2 columns wide: it must be a multiple of 2"},
        {yv12, "Crop", {0, 0, 15, 0}, "Crop: the right edge (column 15) splits the chroma samples of 4:2:0, which are 2 columns wide"},
        {yv12, "Crop", {0, 1, 0, 0}, "Crop: the top edge (row 1) splits"},
        {yv12, "Crop", {0, 2, 0, -1}, "Crop: the bottom edge (row 15) splits"},
        {yv411, "Crop", {2, 0, 0, 0}, "Crop: the left edge (column 2) splits the chroma samples of 4:1:1, which are 4 columns wide: it must be a multiple of 4"},
        {yv12, "Crop", {16, 0, 18, 0}, "Crop: 18 columns from column 16 go past the right edge of the 32x16 picture"},
        {yv12, "Crop", {0, 8, 0, 10}, "Crop: 10 rows from row 8 go past the bottom edge of the 32x16 picture"},
        {yv12, "Crop", {16, 0, -16, 0}, "Crop: nothing is left of the 32x16 picture (0x16 from column 16, row 0)"},
        {yv12, "Crop", {-2, 0, 0, 0}, "Crop: left and top must be 0 or more, not -2 and 0"},
        {yv12, "AddBorders", {1, 0, 0, 0}, "AddBorders: the left border of 1 columns splits the chroma samples of 4:2:0"},
        {yv12, "AddBorders", {0, 0, 0, 3}, "AddBorders: the bottom border of 3 rows splits"},
        {yv12, "AddBorders", {0, -2, 0, 0}, "AddBorders: the borders must be 0 or more"},
        {yv12, "AddBorders", {16400, 0, 0, 0}, "AddBorders: a frame size of 16432x16 is not possible"},
    };
    for (const Case& c : cases) {
        std::vector<AVSValue> args{c.clip};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string message = host.errorOf(c.name, args);
        // Only the start of the message is compared, so a row of the table may leave out how it
        // goes on.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
    EXPECT_EQ(host.errorOf("AddBorders", {yv12}, {{"color", 0}, {"color_yuv", 0}}),
              "AddBorders: give color or color_yuv, not both");
    // 0x1000000 is 16777216, the first value past $FFFFFF.
    EXPECT_EQ(host.errorOf("AddBorders", {yv12}, {{"color", 0x1000000}}),
              "AddBorders: color must be 0 to $FFFFFF, not 16777216");
}

TEST_F(ClipTools, AddBordersSurroundsThePictureWithTheColourInTheClipsRangeAndDepth) {
    struct Case {
        ColorFormat format;
        ColorRange range;
        std::vector<NamedArg> colour;
        int y, u, v;  // the border's samples
    };
    // Limited white is 235 and full white the largest sample value. Limited values grow by a
    // factor of 4 from 8 to 10 bits: 16 becomes 64, 235 becomes 940, and color_yuv's 0x10 becomes
    // 0x40. Red in limited range has a luma of 16 + 219 * 0.299 = 81.5, stored as 81, and a V at
    // its upper end, 240. The zeros for u and v in the Y8 row are not read, as that picture has
    // one plane.
    const Case cases[] = {
        {ColorFormat::YV12, ColorRange::Unknown, {}, 16, 128, 128},  // black, limited when the clip does not say
        {ColorFormat::YV12, ColorRange::Full, {}, 0, 128, 128},
        {ColorFormat::YV24, ColorRange::Limited, {{"color", 0xFFFFFF}}, 235, 128, 128},
        {ColorFormat::YV24, ColorRange::Limited, {{"color", 0xFF0000}}, 81, 90, 240},  // BT.601 red
        {ColorFormat::YV16, ColorRange::Full, {{"color", 0x0000FF}}, 29, 255, 107},
        {ColorFormat::YUV420P10, ColorRange::Unknown, {}, 64, 512, 512},
        {ColorFormat::YUV420P10, ColorRange::Limited, {{"color", 0xFFFFFF}}, 940, 512, 512},
        {ColorFormat::YUV444P16, ColorRange::Full, {{"color", 0xFFFFFF}}, 65535, 32768, 32768},
        {ColorFormat::YV12, ColorRange::Limited, {{"color_yuv", 0x102030}}, 0x10, 0x20, 0x30},
        {ColorFormat::YUV420P10, ColorRange::Limited, {{"color_yuv", 0x102030}}, 0x40, 0x80, 0xC0},
        {ColorFormat::Y8, ColorRange::Limited, {{"color", 0xFFFFFF}}, 235, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pixelTypeName(c.format));
        const Image src = randomImage(8, 4, 3, 0, c.format);
        std::vector<Image> frames{src};
        PClip clip = host.clip(frames);
        VideoInfo vi = clip->GetVideoInfo();
        vi.range = c.range;
        // The frame is wrapped again with the changed VideoInfo, so the clip states the range of
        // the case while its samples stay the same.
        clip = PClip(new PellixHost::FrameListClip(vi, {clip->GetFrame(0, &host.env)}));
        // The borders are left, top, right and bottom: 4 + 8 + 8 = 20 columns and 2 + 4 + 2 = 8
        // rows. Left and right differ, so exchanging them would show.
        const Image out = frame(tool("AddBorders", {clip, 4, 2, 8, 2}, c.colour));
        ASSERT_EQ(out.width, 20);
        ASSERT_EQ(out.height, 8);
        const int values[3] = {c.y, c.u, c.v};
        for (int p = 0; p < out.planeCount(); ++p) {
            const int sx = vi.widthShift(p), sy = vi.heightShift(p);
            for (int y = 0; y < out.planeHeight(p); ++y)
                for (int x = 0; x < out.planeWidth(p); ++x) {
                    // The position inside the source, negative in the left and top borders: in
                    // 4:2:0 chroma the left border is 4 >> 1 = 2 columns, so column 1 gives -1 and
                    // column 2 gives 0.
                    const int ix = x - (4 >> sx), iy = y - (2 >> sy);
                    const bool inside = ix >= 0 && iy >= 0 && ix < src.planeWidth(p) && iy < src.planeHeight(p);
                    ASSERT_EQ(out.sample(p, x, y), inside ? src.sample(p, ix, iy) : values[p])
                        << "plane " << p << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(ClipTools, SelectionsTakeTheFramesTheySay) {
    const PClip eight = numbered(8);
    struct Case {
        const char* name;
        std::vector<AVSValue> args;  // after the clip
        std::vector<int> frames;
    };
    // A second number of 0 in Trim means up to the last frame, and a negative one counts frames:
    // {1, -3} takes three from frame 1. SelectEvery stops at the first frame past the end: {3, 2,
    // 0} would go on with frame 8, so it ends there although frame 6, next in its order, exists.
    const Case cases[] = {
        {"Trim", {2, 5}, {2, 3, 4, 5}},
        {"Trim", {3, 0}, {3, 4, 5, 6, 7}},
        {"Trim", {1, -3}, {1, 2, 3}},
        {"Trim", {7, 7}, {7}},
        {"Trim", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"SelectEvery", {2, 0}, {0, 2, 4, 6}},
        {"SelectEvery", {3, 0, 2}, {0, 2, 3, 5, 6}},     // the last cycle is cut short after its first
        {"SelectEvery", {3, 2, 0}, {2, 0, 5, 3}},        // ... and here before it
        {"SelectEvery", {1, 0, 0}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
        {"SelectEvery", {10, 7}, {7}},
        {"Reverse", {}, {7, 6, 5, 4, 3, 2, 1, 0}},
        {"AssumeFPS", {30000, 1001}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        std::vector<AVSValue> args{eight};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const PClip out = tool(c.name, args);
        EXPECT_EQ(frameNumbers(out), c.frames) << c.name << " " << c.args.size();
        // The chroma comes with the frame.
        EXPECT_TRUE(frame(out, 0) == frame(eight, c.frames[0])) << c.name;
    }
    const PClip fps = tool("AssumeFPS", {eight, 30000, 1001});
    EXPECT_EQ(fps->GetVideoInfo().fpsNumerator, 30000u);
    EXPECT_EQ(fps->GetVideoInfo().fpsDenominator, 1001u);
    // Three frames from 5 on, then all eight, then frames 0 and 1 reversed: 13 in all, with tools
    // fed by the results of others.
    const PClip spliced = tool("Splice", {tool("Trim", {eight, 5, 0}), eight, tool("Reverse", {tool("Trim", {eight, 0, 1})})});
    EXPECT_EQ(frameNumbers(spliced), (std::vector<int>{5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 1, 0}));
}

TEST_F(ClipTools, SelectionsRefuseFramesThatAreNotThere) {
    const PClip eight = numbered(8);
    const PClip other = numbered(8, ColorFormat::YV24);
    VideoInfo fast = eight->GetVideoInfo();
    // Only the rate changes, so format and size still agree with eight and the rate is what Splice
    // has to name.
    fast.fpsNumerator = 50;
    const PClip fifty(new PellixHost::FrameListClip(fast, {eight->GetFrame(0, &host.env)}));
    struct Case {
        const char* name;
        std::vector<AVSValue> args;
        const char* message;
    };
    // The clip's last frame is 7, so Trim's 8 is the nearest number refused, and 5 frames from
    // frame 4 would need a frame 8. In SelectEvery an offset must be below the cycle; 8 in a cycle
    // of 10 is allowed as an offset but finds no frame. With one number AssumeFPS takes a
    // denominator of 1, as its 0/1 shows.
    const Case cases[] = {
        {"Trim", {eight, 8, 0}, "Trim: the first frame 8 is past the last frame of the clip (7)"},
        {"Trim", {eight, -1, 0}, "Trim: the first frame must be 0 or more, not -1"},
        {"Trim", {eight, 2, 8}, "Trim: the last frame 8 is past the last frame of the clip (7)"},
        {"Trim", {eight, 4, 3}, "Trim: the last frame 3 comes before the first (4)"},
        {"Trim", {eight, 4, -5}, "Trim: 5 frames from frame 4 go past the last frame of the clip (7)"},
        {"SelectEvery", {eight, 0, 0}, "SelectEvery: the cycle must be 1 or more, not 0"},
        {"SelectEvery", {eight, 4, 1, 4}, "SelectEvery: the offset 4 is not in the cycle of 4 (0 to 3)"},
        {"SelectEvery", {eight, 10, 8}, "SelectEvery: no frame is chosen: the clip has 8 frames, and the first offset is 8"},
        {"Splice", {eight, other}, "Splice: clip 2 is 8x4 YUV 4:4:4 8-bit but clip 1 is 8x4 YUV 4:2:0 8-bit (spliced clips must have one format and size)"},
        {"Splice", {eight, fifty}, "Splice: clip 2 runs at 50/1 fps but clip 1 at 25/1 (spliced clips must have one rate; AssumeFPS gives a clip another)"},
        {"AssumeFPS", {eight, 0}, "AssumeFPS: the rate must be positive, not 0/1"},
        {"AssumeFPS", {eight}, "AssumeFPS: the numerator of the rate is missing (AssumeFPS(30000, 1001))"},
    };
    for (const Case& c : cases) EXPECT_EQ(host.errorOf(c.name, c.args), c.message);
}

TEST_F(ClipTools, ExtractedPlanesCombineIntoTheClipAgain) {
    for (const ColorFormat f : kFormats) {
        SCOPED_TRACE(pixelTypeName(f));
        const Image src = randomImage(16, 8, 11, 0, f);
        const PClip clip = host.clip(src);
        const PClip y = tool("ExtractY", {clip});
        const Image luma = frame(y);
        // The extracted plane is a grey clip that keeps the depth of its source: YUV420P10 gives
        // 10-bit grey, not Y8.
        EXPECT_EQ(luma.format, withBits(ColorFormat::Y8, bitsPerSample(f)));
        EXPECT_EQ(luma.planes[0], src.planes[0]);
        // A grey source has no chroma to extract or combine, so the refusal is all that is left to
        // check.
        if (src.planeCount() == 1) {
            EXPECT_EQ(host.errorOf("ExtractU", {clip}), "ExtractU: the clip is grey: it has no U plane");
            continue;
        }
        const PClip u = tool("ExtractU", {clip}), v = tool("ExtractV", {clip});
        const Image chroma = frame(v);
        // The chroma plane becomes a picture of its own size: from 16x8, 8x4 in 4:2:0 but 4x8 in
        // 4:1:1.
        EXPECT_EQ(chroma.width, src.planeWidth(PLANAR_V));
        EXPECT_EQ(chroma.height, src.planeHeight(PLANAR_V));
        EXPECT_EQ(chroma.planes[0], src.planes[PLANAR_V]);
        // The three grey clips carry no chroma layout, so it has to follow from their sizes: 4x8
        // chroma beside 16x8 luma makes 4:1:1.
        EXPECT_TRUE(frame(tool("CombinePlanes", {y, u, v})) == src);
    }
}

TEST_F(ClipTools, CombinePlanesNamesWhatDoesNotFit) {
    const PClip yuv = host.clip(Image(16, 8));
    const PClip y = tool("ExtractY", {yuv}), u = tool("ExtractU", {yuv});
    // Both this clip and longer are 8x4, the chroma size of the 16x8 picture, so that depth or
    // length is the one thing that does not fit.
    const PClip deep = host.clip(Image(8, 4, 0, -1, -1, ColorFormat::Y10));
    // 5 columns are no whole fraction of 16, so no chroma layout matches.
    const PClip odd = host.clip(Image(5, 4, 0, -1, -1, ColorFormat::Y8));
    const PClip longer = host.clip(std::vector<Image>(2, Image(8, 4, 0, -1, -1, ColorFormat::Y8)));
    struct Case {
        std::vector<AVSValue> args;
        const char* message;
    };
    const Case cases[] = {
        {{yuv, u, u}, "CombinePlanes: y is YUV 4:2:0 8-bit: each plane must be a grey clip (ExtractY, ExtractU and ExtractV make them)"},
        {{y, deep, deep}, "CombinePlanes: u is 10-bit but y is 8-bit (the planes must have one depth)"},
        {{y, u, longer}, "CombinePlanes: v has 2 frames but y has 1 (the planes must have one length)"},
        {{y, u, y}, "CombinePlanes: u is 8x4 but v is 16x8 (the chroma planes must have one size)"},
        {{y, odd, odd}, "CombinePlanes: a 16x8 luma plane and 5x4 chroma planes make no YUV format"},
    };
    for (const Case& c : cases) {
        const std::string message = host.errorOf("CombinePlanes", c.args);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

}  // namespace
}  // namespace PellixTest
