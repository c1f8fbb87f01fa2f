// The resizers and conversions through the host's function table: the tags they set, what they
// refuse, and pictures whose result is known without zimg.
#include <gtest/gtest.h>

#include "host/core/cpu_features.h"
#include "host/functions/host_functions.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

#ifdef PELLIX_HAVE_ZIMG

class Conversions : public ::testing::Test {
protected:
    Conversions() : registry(1) { PellixHost::registerHostFunctions(host.env, registry); }

    PClip tool(const std::string& name, const std::vector<AVSValue>& positional, const std::vector<NamedArg>& named = {}) {
        return host.call(name, positional, named).AsClip();
    }
    Image frame(const PClip& clip) { return readImage(clip->GetFrame(0, &host.env), clip->GetVideoInfo()); }
    // A one-frame clip of `image` with the tags given.
    PClip tagged(const Image& image, ColorRange range, ChromaSiting siting, unsigned aspectN = 1, unsigned aspectD = 1) {
        const PClip plain = host.clip(image);
        VideoInfo vi = plain->GetVideoInfo();
        vi.range = range;
        vi.siting = siting;
        vi.aspectNumerator = aspectN;
        vi.aspectDenominator = aspectD;
        return PClip(new PellixHost::FrameListClip(vi, {plain->GetFrame(0, &host.env)}));
    }

    ModuleHost host;
    PellixHost::SourceRegistry registry;
};

TEST_F(Conversions, SetTheTagsOfWhatTheyMake) {
    const PClip yv24 = tagged(randomImage(32, 16, 1, 0, ColorFormat::YV24), ColorRange::Unknown, ChromaSiting::Unspecified);
    const PClip jpeg = tagged(randomImage(32, 16, 2), ColorRange::Full, ChromaSiting::C420jpeg, 16, 15);
    struct Case {
        PClip clip;
        std::string call;
        std::vector<AVSValue> args;
        ColorFormat format;
        ColorRange range;
        ChromaSiting siting;
        unsigned aspectN, aspectD;
    };
    const Case cases[] = {
        // A new 4:2:0 layout is MPEG-2 sited, as zimg placed its chroma; an unknown range is limited.
        {yv24, "ConvertToYV12", {}, ColorFormat::YV12, ColorRange::Limited, ChromaSiting::C420mpeg2, 1, 1},
        {jpeg, "ConvertToYV24", {}, ColorFormat::YV24, ColorRange::Full, ChromaSiting::Unspecified, 16, 15},
        {jpeg, "ConvertBits", {10}, ColorFormat::YUV420P10, ColorRange::Full, ChromaSiting::C420jpeg, 16, 15},
        {jpeg, "ConvertToY8", {}, ColorFormat::Y8, ColorRange::Full, ChromaSiting::Unspecified, 16, 15},
        // A resize keeps the siting and the range, and the picture's shape: 32x16 at 16:15 becomes
        // 16x16 at 32:15.
        {jpeg, "BilinearResize", {16, 16}, ColorFormat::YV12, ColorRange::Full, ChromaSiting::C420jpeg, 32, 15},
        {yv24, "Spline36Resize", {8, 8}, ColorFormat::YV24, ColorRange::Unknown, ChromaSiting::Unspecified, 2, 1},
    };
    for (const Case& c : cases) {
        std::vector<AVSValue> args{c.clip};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const VideoInfo vi = tool(c.call, args)->GetVideoInfo();
        EXPECT_EQ(vi.format, c.format) << c.call;
        EXPECT_EQ(vi.range, c.range) << c.call;
        EXPECT_EQ(vi.siting, c.siting) << c.call;
        EXPECT_EQ(vi.aspectNumerator, c.aspectN) << c.call;
        EXPECT_EQ(vi.aspectDenominator, c.aspectD) << c.call;
    }
    // Nothing to do gives the clip itself.
    EXPECT_EQ(tool("ConvertToYV24", {yv24}).get(), yv24.get());
    EXPECT_EQ(tool("ConvertBits", {jpeg, 8}).get(), jpeg.get());
}

TEST_F(Conversions, GivePicturesKnownWithoutZimg) {
    const Image src = randomImage(32, 16, 5);
    const PClip clip = host.clip(src);
    // The same size and rectangle is no resampling at all; 8 bits to 10 and back is exact in limited range.
    EXPECT_TRUE(frame(tool("Spline36Resize", {clip, 32, 16})) == src);
    EXPECT_TRUE(frame(tool("ConvertBits", {tool("ConvertBits", {clip, 10}), 8})) == src);
    // The luma of ConvertToY8 is the clip's.
    EXPECT_EQ(frame(tool("ConvertToY8", {clip})).planes[0], src.planes[0]);
    // A source rectangle on the right half of a picture dark on the left sees only the bright.
    Image halves(32, 16, 0, 128, 128, ColorFormat::YV24);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) halves.setSample(PLANAR_Y, x, y, 200);
    const Image right = frame(tool("PointResize", {host.clip(halves), 8, 8}, {{"src_left", 16}}));
    EXPECT_EQ(right.planes[0], std::vector<uint8_t>(64, 200));
    // zimg's portable code, for --cpu none, gives what its vector code gives.
    const Image fast = frame(tool("LanczosResize", {clip, 20, 12}));
    host.env.setCpuFlags(0);
    EXPECT_TRUE(frame(tool("LanczosResize", {clip, 20, 12})) == fast);
    host.env.setCpuFlags(PellixHost::detectCpuFlags());
}

TEST_F(Conversions, RefuseWhatTheyCannotMake) {
    const PClip clip = host.clip(Image(32, 16));
    struct Case {
        const char* name;
        std::vector<AVSValue> args;
        std::vector<NamedArg> named;
        const char* message;
    };
    const Case cases[] = {
        {"BilinearResize", {clip, 33, 16}, {}, "BilinearResize: 4:2:0 needs an even width and height, not 33x16"},
        {"PointResize", {clip, 0, 16}, {}, "PointResize: a frame size of 0x16 is not possible (1 to 16384 in each direction)"},
        {"LanczosResize", {clip, 16, 16}, {{"taps", 0}}, "LanczosResize: taps must be 1 to 100, not 0"},
        {"Spline36Resize", {clip, 16, 16}, {{"src_left", 40}}, "Spline36Resize: the source rectangle is empty"},
        {"ConvertToYV24", {clip}, {{"chromaresample", "Bicubic"}},
         "ConvertToYV24: unknown chromaresample \"Bicubic\" (use \"point\", \"bilinear\", \"bicubic\", \"lanczos\", \"spline16\", \"spline36\", \"spline64\")"},
        {"ConvertToYV411", {clip}, {}, "there is no function named 'ConvertToYV411'"},
        {"ConvertBits", {clip}, {}, "ConvertBits: bits is missing (ConvertBits(10), ConvertBits(8, dither=\"ordered\"))"},
        {"ConvertBits", {clip, 17}, {}, "ConvertBits: bits must be 8 to 16, not 17"},
        {"ConvertBits", {clip, 8}, {{"dither", "floyd"}}, "ConvertBits: unknown dither \"floyd\" (use \"none\", \"ordered\", \"error_diffusion\")"},
        {"ConvertToYV12", {host.clip(Image(31, 16, 0, -1, -1, ColorFormat::YV24))}, {}, "ConvertToYV12: 4:2:0 needs an even width and height, not 31x16"},
    };
    for (const Case& c : cases) {
        const std::string message = host.errorOf(c.name, c.args, c.named);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

#endif

}  // namespace
}  // namespace PellixTest
