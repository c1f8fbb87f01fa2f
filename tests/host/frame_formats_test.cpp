// The planar formats of the host interface: plane sizes by subsampling, the planes a new frame
// has at every depth, and copies made by MakeWritable keeping every plane of every format.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/environment.h"
#include "host/core/host_error.h"

namespace PellixHost {
namespace {

struct FormatCase {
    ColorFormat format;
    int planes, chromaWidth, chromaHeight;  // for a 12x6 luma
    bool fits12x6, fits6x5;
};

const FormatCase kFormats[] = {
    {ColorFormat::YV12, 3, 6, 3, true, false},  {ColorFormat::YV16, 3, 6, 6, true, true},
    {ColorFormat::YV24, 3, 12, 6, true, true},  {ColorFormat::YV411, 3, 3, 6, true, false},
    {ColorFormat::Y8, 1, 0, 0, true, true},     {ColorFormat::Unknown, 0, 0, 0, true, true},
};

VideoInfo infoOf(ColorFormat format, int width, int height) {
    VideoInfo vi;
    vi.format = format;
    vi.width = width;
    vi.height = height;
    return vi;
}

TEST(PlanarFormats, PlaneSizesAndSizeRulesFollowTheSubsampling) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(planarLayout(c.format).name);
        const VideoInfo vi = infoOf(c.format, 12, 6);
        EXPECT_EQ(vi.planeCount(), c.planes);
        EXPECT_EQ(vi.planeWidth(PLANAR_Y), c.planes ? 12 : 0);
        for (int p : {PLANAR_U, PLANAR_V}) {
            EXPECT_EQ(vi.planeWidth(p), c.chromaWidth);
            EXPECT_EQ(vi.planeHeight(p), c.chromaHeight);
        }
        EXPECT_EQ(vi.sizeFitsFormat(), c.fits12x6);
        EXPECT_EQ(infoOf(c.format, 6, 5).sizeFitsFormat(), c.fits6x5);
    }
    // 4:1:1 on a width of 6 is not whole: the size rule refuses it.
    EXPECT_FALSE(infoOf(ColorFormat::YV411, 6, 4).sizeFitsFormat());
    EXPECT_FALSE(infoOf(ColorFormat::YV16, 5, 4).sizeFitsFormat());
}

uint16_t sampleAt(const VideoFrame& f, int plane, int byteOffset, int bytes) {
    if (bytes == 1) return f.GetReadPtr(plane)[byteOffset];
    uint16_t s;
    std::memcpy(&s, f.GetReadPtr(plane) + byteOffset, 2);
    return s;
}

// Every layout at 8 bits and at the depths around the deep range's edges: the planes' row sizes
// in bytes, the blank values of the depth (in the padding too), and MakeWritable's copy of every
// row of every plane.
TEST(PlanarFormats, NewFramesHaveTheFormatsPlanesAndCopiesKeepThem) {
    Environment env;
    env.setFrameLayout({5, 64});  // padding after every row, to see it filled
    for (const FormatCase& c : kFormats) {
        if (!c.planes) continue;
        for (int bits : {8, 9, 10, 16}) {
            const VideoInfo vi = infoOf(withBits(c.format, bits), 12, 6);
            SCOPED_TRACE(pixelTypeName(vi.format));
            const int bytes = vi.BytesPerComponent();
            ASSERT_EQ(bytes, bits > 8 ? 2 : 1);
            PVideoFrame f = env.NewVideoFrame(vi, 16);
            EXPECT_EQ(static_cast<const HostFrame*>(f.get())->bits(), bits);
            for (int p = 0; p < 3; ++p) {
                SCOPED_TRACE(p);
                if (p >= c.planes) {
                    EXPECT_EQ(f->GetReadPtr(p), nullptr);
                    EXPECT_EQ(f->GetWritePtr(p), nullptr);
                    EXPECT_EQ(f->GetPitch(p), 0);
                    EXPECT_EQ(f->GetRowSize(p), 0);
                    EXPECT_EQ(f->GetHeight(p), 0);
                    continue;
                }
                ASSERT_NE(f->GetWritePtr(p), nullptr);
                EXPECT_EQ(f->GetRowSize(p), vi.planeWidth(p) * bytes);
                EXPECT_EQ(f->GetRowSize(p), vi.rowSize(p));
                EXPECT_EQ(f->GetHeight(p), vi.planeHeight(p));
                EXPECT_EQ(f->GetPitch(p) % 16, 0);
                const int blank = p == PLANAR_Y ? 0 : 1 << (bits - 1);
                for (int x = 0; x < f->GetPitch(p); x += bytes) ASSERT_EQ(sampleAt(*f, p, x, bytes), blank) << x;
                // A distinct value per row and plane, to show the copy takes every row of every plane.
                for (int y = 0; y < f->GetHeight(p); ++y)
                    std::memset(f->GetWritePtr(p) + y * f->GetPitch(p), 10 * p + y + 1, f->GetRowSize(p));
            }
            PVideoFrame shared = f;  // a second reference: MakeWritable must copy
            EXPECT_TRUE(env.MakeWritable(&shared));
            ASSERT_NE(shared.get(), f.get());
            EXPECT_EQ(static_cast<const HostFrame*>(shared.get())->bits(), bits);
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(shared->GetRowSize(p), f->GetRowSize(p));
                EXPECT_EQ(shared->GetHeight(p), f->GetHeight(p));
                if (p >= c.planes) {
                    EXPECT_EQ(shared->GetReadPtr(p), nullptr);
                    continue;
                }
                for (int y = 0; y < f->GetHeight(p); ++y)
                    EXPECT_EQ(std::memcmp(shared->GetReadPtr(p) + y * shared->GetPitch(p),
                                          f->GetReadPtr(p) + y * f->GetPitch(p), f->GetRowSize(p)),
                              0)
                        << "plane " << p << " row " << y;
                // The copy's padding holds the depth's blank value, not 8-bit bytes.
                const int blank = p == PLANAR_Y ? 0 : 1 << (bits - 1);
                EXPECT_EQ(sampleAt(*shared, p, shared->GetPitch(p) - bytes, bytes), blank);
            }
            EXPECT_TRUE(static_cast<const HostFrame*>(shared.get())->guardsIntact());
        }
    }
}

TEST(PlanarFormats, NewFramesOfNoPlanarFormatAreRefused) {
    Environment env;
    for (int format : {0, 6, 0x801, 0x1101, 0x1A01}) {
        VideoInfo vi = infoOf(static_cast<ColorFormat>(format), 12, 6);
        EXPECT_THROW(env.NewVideoFrame(vi, 16), HostError) << format;
    }
}

// A module finds the host's announcement in the running program, as it finds the trace sink.
TEST(PlanarFormats, TheProgramAnnouncesDeepSamples) {
    auto features = reinterpret_cast<HostFeaturesFunc>(dlsym(RTLD_DEFAULT, kHostFeaturesName));
    ASSERT_NE(features, nullptr);
    EXPECT_TRUE(features() & HOST_DEEP_SAMPLES);
    announceHostFeatures(0);
    EXPECT_EQ(features(), 0u);
    announceHostFeatures(HOST_DEEP_SAMPLES);
    std::string symbols;
    FILE* pipe = popen((std::string("nm -D --defined-only '") + PELLIX_RUNNER_PATH + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) symbols += line;
    pclose(pipe);
    EXPECT_NE(symbols.find(std::string(" ") + kHostFeaturesName + "\n"), std::string::npos) << symbols;
}

}  // namespace
}  // namespace PellixHost
