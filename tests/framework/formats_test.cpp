// Filters on every planar format: each plane comes out as the same call gives on a grey clip
// holding only that plane, with the rectangle derived for it; grey clips ignore the U and V
// modes; sizes a format cannot hold and clips of another format are refused.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/plane_filter.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

struct FilterCall {
    const char* name;
    int clips;
    std::vector<NamedArg> args;  // luma and chroma settings alike, so one grey call stands for each plane
};

const std::vector<FilterCall>& filterCalls() {
    static const std::vector<FilterCall> calls = {
        {"px_lut", 1, {{"expr", "x 3 * 7 %"}}},
        {"px_lutxy", 2, {{"expr", "x y - abs 3 *"}}},
        {"px_invert", 1, {}},
        {"px_binarize", 1, {{"threshold", 100}}},
        {"px_merge", 3, {}},
        {"px_logic", 2, {{"mode", "xor"}}},
        {"px_expand", 1, {{"thY", 40}, {"thC", 40}}},
        {"px_inpand", 1, {{"thY", 40}, {"thC", 40}, {"mode", "-1 0 1 0 0 -1 0 1 2 2"}}},
        {"px_inflate", 1, {{"thY", 30}, {"thC", 30}}},
        {"px_deflate", 1, {{"thY", 30}, {"thC", 30}}},
        {"px_edge", 1, {{"mode", "sobel"}, {"thY1", 10}, {"thY2", 60}, {"thC1", 10}, {"thC2", 60}}},
        // No scene change in any plane (thT 255), so chroma does not depend on the luma decision.
        {"px_motion", 1, {{"thY1", 5}, {"thY2", 40}, {"thC1", 5}, {"thC2", 40}, {"thT", 255}}},
        {"px_hysteresis", 2, {}},
        {"px_convolution", 1, {{"horizontal", "1 2 3 2 1"}, {"vertical", "1 4 1"}}},
        {"px_mappedblur", 2, {{"kernel", "1 2 1 2 4 2 1 2 1"}, {"mode", "replace"}}},
    };
    return calls;
}

// Plane p of every frame as a grey clip's luma.
std::vector<Image> planeAsGrey(const std::vector<Image>& frames, int p) {
    std::vector<Image> out;
    for (const Image& f : frames) {
        Image g(f.planeWidth(p), f.planeHeight(p), 0, 128, 128, ColorFormat::Y8);
        g.planes[0] = f.planes[p];
        out.push_back(g);
    }
    return out;
}

std::vector<uint8_t> region(const Image& img, int p, int x0, int y0, int w, int h) {
    std::vector<uint8_t> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) out.push_back(img.at(p, x, y));
    return out;
}

TEST(Formats, EveryPlaneIsProcessedAsAGreyClipOfThatPlane) {
    ModuleHost host;
    const int width = 36, height = 10;  // holds every format
    struct Rect { int offX, offY, w, h; };
    // The whole frame; one starting and ending inside chroma samples; one cut at both edges.
    const Rect rects[] = {{0, 0, -1, -1}, {5, 3, 22, 5}, {21, 5, -1, -1}};
    for (ColorFormat format : {ColorFormat::YV12, ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411}) {
        const PlanarLayout layout = planarLayout(format);
        std::vector<std::vector<Image>> inputs(3);
        for (int c = 0; c < 3; ++c)
            for (int n = 0; n < 2; ++n)
                inputs[c].push_back(randomImage(width, height, static_cast<uint32_t>(100 * c + n + 7), c == 1 ? 2 : 0,
                                                format));
        for (const FilterCall& call : filterCalls()) {
            for (const Rect& r : rects) {
                std::ostringstream context;
                context << call.name << " on " << layout.name << ", rect " << r.offX << "," << r.offY << "," << r.w
                        << "," << r.h;
                SCOPED_TRACE(context.str());
                std::vector<AVSValue> clips;
                for (int c = 0; c < call.clips; ++c) clips.emplace_back(host.clip(inputs[c]));
                std::vector<NamedArg> named = call.args;
                for (NamedArg a : std::vector<NamedArg>{{"Y", 3}, {"U", 3}, {"V", 3}, {"offX", r.offX},
                                                        {"offY", r.offY}, {"w", r.w}, {"h", r.h}})
                    named.push_back(a);
                const Image whole = host.run(call.name, clips, named, 1);

                const Pellix::ProcessArea a = Pellix::resolveArea(r.offX, r.offY, r.w, r.h, width, height,
                                                                  layout.chromaShiftX, layout.chromaShiftY);
                for (int p = 0; p < 3; ++p) {
                    const bool luma = p == 0;
                    const int x = luma ? a.offX : a.offXc, y = luma ? a.offY : a.offYc;
                    const int w = luma ? a.w : a.wc, h = luma ? a.h : a.hc;
                    std::vector<AVSValue> greyClips;
                    for (int c = 0; c < call.clips; ++c) greyClips.emplace_back(host.clip(planeAsGrey(inputs[c], p)));
                    std::vector<NamedArg> greyNamed = call.args;
                    for (NamedArg g : std::vector<NamedArg>{{"Y", 3}, {"offX", x}, {"offY", y}, {"w", w}, {"h", h}})
                        greyNamed.push_back(g);
                    const Image grey = host.run(call.name, greyClips, greyNamed, 1);
                    EXPECT_EQ(region(whole, p, x, y, w, h), region(grey, 0, x, y, w, h)) << "plane " << p;
                }
            }
        }
    }
}

// The one link between planes: px_motion's chroma follows the luma's scene decision, whatever
// the chroma sizes.
TEST(Formats, MotionChromaFollowsTheLumaSceneDecision) {
    ModuleHost host;
    for (ColorFormat format : {ColorFormat::YV16, ColorFormat::YV24, ColorFormat::YV411}) {
        SCOPED_TRACE(planarLayout(format).name);
        const Image before(16, 4, 0, 100, 100, format), after(16, 4, 250, 100, 100, format);  // a cut in luma only
        const Image out =
            host.run("px_motion", {host.clip(std::vector<Image>{before, after})}, {{"U", 3}, {"V", 3}, {"sc_value", 77}}, 1);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(out.planes[p], std::vector<uint8_t>(after.planes[p].size(), 77)) << "plane " << p;
    }
}

TEST(Formats, GreyClipsIgnoreTheChromaModes) {
    ModuleHost host;
    const Image in = randomImage(7, 5, 3, 0, ColorFormat::Y8);
    const PClip clip = host.clip(in);
    // Modes that would fill, copy from an absent source or process chroma are all accepted.
    const Image out = host.run("px_invert", {clip}, {{"U", 4}, {"V", -9}});
    EXPECT_EQ(out.format, ColorFormat::Y8);
    for (size_t i = 0; i < in.planes[0].size(); ++i) EXPECT_EQ(out.planes[0][i], 255 - in.planes[0][i]);
    EXPECT_EQ(host.errorOf("px_expand", {clip}, {{"U", 4}, {"V", 3}}), "");
    // Luma copy from an absent source is still refused.
    EXPECT_NE(host.errorOf("px_invert", {clip}, {{"Y", 4}}), "");
}

TEST(Formats, SizesAndMixedClipsAreRefusedNamingBoth) {
    ModuleHost host;
    struct Case { ColorFormat format; int width, height; const char* expected; };
    const Case cases[] = {
        {ColorFormat::YV12, 6, 5, "px_invert : the first clip is 6x5 YV12 (4:2:0), but 4:2:0 needs an even width and height"},
        {ColorFormat::YV16, 5, 4, "px_invert : the first clip is 5x4 YV16 (4:2:2), but 4:2:2 needs an even width"},
        {ColorFormat::YV411, 6, 3, "px_invert : the first clip is 6x3 YV411 (4:1:1), but 4:1:1 needs a width that is a multiple of 4"},
        {ColorFormat::YV16, 6, 5, ""},
        {ColorFormat::YV411, 8, 3, ""},
        {ColorFormat::YV24, 5, 3, ""},
        {ColorFormat::Y8, 1, 1, ""},
    };
    for (const Case& c : cases) {
        // A clip of no frames is enough: the checks are made at creation.
        VideoInfo vi;
        vi.format = c.format;
        vi.width = c.width;
        vi.height = c.height;
        const PClip clip(new PellixHost::FrameListClip(vi, {}));
        EXPECT_EQ(host.errorOf("px_invert", {clip}), c.expected);
    }

    const PClip yv12 = host.clip(Image(8, 4)), yv24 = host.clip(Image(8, 4, 0, 128, 128, ColorFormat::YV24));
    EXPECT_EQ(host.errorOf("px_logic", {yv12, yv24}),
              "px_logic : the second clip is 8x4 YV24 (4:4:4) but the first clip is 8x4 YV12 (4:2:0)");
    EXPECT_EQ(host.errorOf("px_merge", {yv24, yv24, host.clip(Image(8, 4, 0, 0, 0, ColorFormat::Y8))}),
              "px_merge : the third clip is 8x4 Y8 (grey) but the first clip is 8x4 YV24 (4:4:4)");
}

}  // namespace
}  // namespace PellixTest
