// px_merge through the loaded module: the blend rule on every level, plane modes, refused inputs,
// kernel choice by width, and every level against plain.
#include <gtest/gtest.h>

#include "filters/point/merge.h"
#include "support/compare_levels.h"

namespace PellixTest {
namespace {

// Holds px_merge to its blend: clip 1 weighted by the mask m, clip 2 by 256 - m, plus 128 for
// rounding, shifted right by 8. Chroma is not blended unless asked, so tests that compare whole
// blended images pass these arguments. Most tests run the filter through a ModuleHost or
// compareLevels; the kernel choice test queries the kernel list directly.
const std::vector<NamedArg> kAllPlanes = {{"U", 3}, {"V", 3}};

TEST(Merge, RegisteredWithThreeClipsAndTheCommonBlock) {
    ModuleHost host;
    const auto* f = host.env.find("px_merge");
    ASSERT_NE(f, nullptr);
    // The clips are positional: clip 1, clip 2, then the mask.
    EXPECT_EQ(f->params, "ccc" + kCommonSuffix);
}

TEST(Merge, BlendRuleOnEveryLevelAndWidth) {
    struct Case { uint8_t a, b, m, out; };
    // Worked through, 200 and 100 under mask 128 give (25600 + 12800 + 128) >> 8 = 150. For 255
    // over 0 at mask 255 the sum is 65153, which gives 254, because the weights add up to 256 and
    // the mask stops at 255.
    const Case cases[] = {
        {77, 200, 0, 200},    // mask 0 gives clip 2 exactly
        {255, 0, 255, 254},   // mask 255 is not quite clip 1
        {200, 100, 128, 150},
        {0, 255, 255, 1},
        {255, 255, 255, 255}, // the largest sum, 65408, still fits in 16 bits
        {100, 200, 1, 200},
        {93, 93, 201, 93},    // equal clips give the clip for any mask
        {0, 0, 128, 0},
    };
    // Luma widths 12, 16 and 26 put 12 (4-step MMX), 16 (8-step) and 13 (plain) on the planes.
    for (const auto& level : processorLevels())
        for (int width : {12, 16, 26}) {
            ModuleHost host;
            host.env.setCpuFlags(level.flags);
            for (const Case& c : cases) {
                const Image out = host.run("px_merge",
                                           {host.clip(Image(width, 4, c.a, c.a, c.a)),
                                            host.clip(Image(width, 4, c.b, c.b, c.b)),
                                            host.clip(Image(width, 4, c.m, c.m, c.m))},
                                           kAllPlanes);
                EXPECT_EQ(out, Image(width, 4, c.out, c.out, c.out))
                    << level.name << ", width " << width << ": a " << int(c.a) << " b " << int(c.b) << " m "
                    << int(c.m);
            }
        }
}

TEST(Merge, MaskZeroGivesClipTwoAndEqualClipsGiveThemselves) {
    for (const auto& level : processorLevels()) {
        ModuleHost host;
        host.env.setCpuFlags(level.flags);
        const Image a = randomImage(72, 10, 1), b = randomImage(72, 10, 2), mask = randomImage(72, 10, 3);
        // The mask is zero on all three planes because each plane is blended by the mask's own
        // plane. The sum is then b * 256 + 128, which shifts back to b.
        EXPECT_EQ(host.run("px_merge", {host.clip(a), host.clip(b), host.clip(Image(72, 10, 0, 0, 0))}, kAllPlanes), b)
            << level.name;
        // With equal clips the mask cancels out: a * m + a * (256 - m) = a * 256.
        EXPECT_EQ(host.run("px_merge", {host.clip(a), host.clip(a), host.clip(mask)}, kAllPlanes), a) << level.name;
    }
}

TEST(Merge, ChromaKeepsClipOneByDefault) {
    ModuleHost host;
    const Image a = randomImage(32, 8, 4), b = randomImage(32, 8, 5);
    // Under a zero mask a blended plane equals clip 2, so chroma equal to clip 1 proves that it
    // was not blended.
    const Image mask(32, 8, 0, 0, 0);
    const Image byDefault = host.run("px_merge", {host.clip(a), host.clip(b), host.clip(mask)});
    EXPECT_EQ(byDefault.planes[0], b.planes[0]);
    EXPECT_EQ(byDefault.planes[1], a.planes[1]);
    EXPECT_EQ(byDefault.planes[2], a.planes[2]);

    // 4 copies from clip 2 (the first source of this in-place filter); 1 leaves clip 1's plane.
    const Image copied = host.run("px_merge", {host.clip(a), host.clip(b), host.clip(mask)}, {{"U", 4}, {"V", 1}});
    EXPECT_EQ(copied.planes[1], b.planes[1]);
    EXPECT_EQ(copied.planes[2], a.planes[2]);
}

TEST(Merge, RefusesClipsOfAnotherSizeOrFormat) {
    ModuleHost host;
    const PClip big = host.clip(Image(32, 8)), small = host.clip(Image(16, 8));
    EXPECT_EQ(host.errorOf("px_merge", {big, small, big}),
              "px_merge : the second clip is 16x8 YV12 (4:2:0) but the first clip is 32x8 YV12 (4:2:0)");
    EXPECT_EQ(host.errorOf("px_merge", {big, big, small}),
              "px_merge : the third clip is 16x8 YV12 (4:2:0) but the first clip is 32x8 YV12 (4:2:0)");
    // The first clip is the reference. Here the second and third both differ from it, and the
    // second is the one reported.
    EXPECT_EQ(host.errorOf("px_merge", {small, big, big}),
              "px_merge : the second clip is 32x8 YV12 (4:2:0) but the first clip is 16x8 YV12 (4:2:0)");

    VideoInfo other;
    other.width = 32;
    other.height = 8;
    other.format = ColorFormat::Unknown;
    // The size matches the other clips, so only the format can be at fault. No frames are needed,
    // as the refusal rests on the VideoInfo.
    const PClip unknown(new PellixHost::FrameListClip(other, {}));
    EXPECT_EQ(host.errorOf("px_merge", {big, big, unknown}),
              "px_merge : the third clip must be planar with 8 to 16 bits per sample: YV12 (4:2:0), YV16 (4:2:2), "
              "YV24 (4:4:4), YV411 (4:1:1) or Y8 (grey) at 8 bits, or YUV420P9 to YUV420P16, YUV422P9 to YUV422P16, "
              "YUV444P9 to YUV444P16, YUV411P9 to YUV411P16 or Y9 to Y16");
}

TEST(Merge, KernelChoiceFollowsWidthAndProcessor) {
#if PELLIX_X86
    using namespace Pellix;
    const auto list = mergeKernels<uint8_t>();
    alignas(32) static uint8_t row[32];
    struct Case { CpuFlags flags; int32_t width; MergeKernel<uint8_t> expected; };
    const MergeKernel<uint8_t> plain = &merge_c<uint8_t>;
    // Width 12 is a multiple of 4 but not of 8, so it gets the 4-step kernel, and 13 falls back to
    // plain. At 16 the 3DNow kernel needs ISSE as well, otherwise the MMX one is taken. Without
    // CpuMMX the choice is plain, even at width 20.
    const Case cases[] = {
        {CpuMMX | CpuISSE | Cpu3DNow, 12, &merge4_mmx}, {CpuMMX | CpuISSE | Cpu3DNow, 13, plain},
        {CpuMMX, 16, &merge_mmx},                        {CpuMMX | CpuISSE, 16, &merge_isse},
        {CpuMMX | Cpu3DNow, 16, &merge_mmx},             {CpuMMX | CpuISSE | Cpu3DNow, 16, &merge_3dnow},
        {CpuISSE | Cpu3DNow, 20, plain},                 {0, 16, plain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.select(makeQuery(c.flags, c.width, 4, row, 32)), c.expected)
            << "flags " << c.flags << ", width " << c.width;
#else
    GTEST_SKIP() << "only the plain kernel on this target";
#endif
}

TEST(Merge, EveryLevelMatchesPlain) {
    CompareOptions options;
    // Luma widths 12, 20, 28 and 140 are multiples of 4 and not of 8; 24 and 40 give such chroma
    // widths; 26 and 30 give odd chroma widths.
    options.sizes = {{8, 2}, {12, 4}, {20, 4}, {24, 6}, {26, 4}, {28, 2}, {30, 6}, {40, 4}, {64, 8}, {72, 10},
                     {130, 8}, {140, 6}, {144, 12}};
    options.depths = kProvenDepths;
    compareLevels("px_merge", {}, kAllPlanes, options);
    // The same options go on to the second run, so the sizes set above still apply and only the
    // depth is narrowed to 8 bits.
    options.depths = {8};

    // Two-level clips under a grey mask: the extremes of a and b against every mask value.
    options.source = [](int width, int height, int clip, int frame, ColorFormat format) {
        // The seed mixes size, clip and frame so that the inputs differ from one another: at 8x2,
        // frame 0, clips 0 and 1 get 1062 and 1065.
        const uint32_t seed = static_cast<uint32_t>(width * 131 + height * 7 + clip * 3 + frame * 1009);
        // Clips 0 and 1 are a and b, limited to two levels; clip 2 is the mask and keeps the full
        // range.
        return randomImage(width, height, seed, clip < 2 ? 2 : 0, format);
    };
    compareLevels("px_merge", {}, kAllPlanes, options);
}

}  // namespace
}  // namespace PellixTest
