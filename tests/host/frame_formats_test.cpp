// The planar formats of the host interface: plane sizes by subsampling, the planes a new frame
// has, and copies made by MakeWritable keeping every plane of every format.
#include <gtest/gtest.h>

#include <cstring>

#include "host/environment.h"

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

TEST(PlanarFormats, NewFramesHaveTheFormatsPlanesAndCopiesKeepThem) {
    Environment env;
    for (const FormatCase& c : kFormats) {
        if (!c.planes) continue;
        SCOPED_TRACE(planarLayout(c.format).name);
        const VideoInfo vi = infoOf(c.format, 12, 6);
        PVideoFrame f = env.NewVideoFrame(vi, 16);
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
            EXPECT_EQ(f->GetRowSize(p), vi.planeWidth(p));
            EXPECT_EQ(f->GetHeight(p), vi.planeHeight(p));
            EXPECT_EQ(f->GetPitch(p) % 16, 0);
            EXPECT_EQ(f->GetReadPtr(p)[0], p == PLANAR_Y ? 0 : 128);
            // A distinct value per row and plane, to show the copy takes every row of every plane.
            for (int y = 0; y < f->GetHeight(p); ++y)
                std::memset(f->GetWritePtr(p) + y * f->GetPitch(p), 10 * p + y + 1, f->GetRowSize(p));
        }
        PVideoFrame shared = f;  // a second reference: MakeWritable must copy
        EXPECT_TRUE(env.MakeWritable(&shared));
        ASSERT_NE(shared.get(), f.get());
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
        }
        EXPECT_TRUE(static_cast<const HostFrame*>(shared.get())->guardsIntact());
    }
}

}  // namespace
}  // namespace PellixHost
