/*
 * Makes clips whose planes are borrowed from other clips' frames. Both makers check the inputs,
 * work out the VideoInfo of the result and hand a PlanesClip the list of inputs with the plane to
 * take from each. At GetFrame it asks each input for frame n and wraps the planes in a
 * PlaneViewFrame, so no samples are copied.
 */
#include "host/functions/planes.h"

#include <string>
#include <utility>

#include "host/core/host_error.h"
#include "host/core/frame.h"
#include "host/functions/tool_clip.h"
#include "host/core/video_summary.h"

namespace PellixHost {

namespace {

// Planes of the clips (one, or three) copied into the planes of new frames.
// Plane p of the output is plane planes[p] of input p.
class PlanesClip : public ToolClip {
public:
    PlanesClip(const VideoInfo& vi, std::vector<PClip> inputs, std::vector<int> planes)
        : ToolClip(vi, std::move(inputs)), planes_(std::move(planes)) {}
    // The planes of the clips' frames themselves, not copies.
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        std::vector<PlaneViewFrame::Plane> planes;
        // inputs_ and planes_ need an entry for each plane of vi_: one for the grey result of
        // makeExtractPlane, three for makeCombinePlanes.
        for (int p = 0; p < vi_.planeCount(); ++p)
            planes.push_back({inputs_[static_cast<size_t>(p)]->GetFrame(n, env), planes_[static_cast<size_t>(p)], 0, 0,
                              vi_.planeWidth(p), vi_.planeHeight(p)});
        return PVideoFrame(new PlaneViewFrame(vi_.BitsPerComponent(), planes));
    }

private:
    std::vector<int> planes_;
};

// Indexed by the PLANAR_ number of the plane.
const char* const kPlaneNames[] = {"Y", "U", "V"};

// The format whose chroma planes are the luma's shifted down by (sx, sy).
ColorFormat formatOfShifts(int sx, int sy) {
    // The first match in kPlanarFormats wins; grey layouts are passed over by the test for three
    // planes.
    for (const ColorFormat f : kPlanarFormats) {
        const PlanarLayout l = planarLayout(f);
        if (l.planes == 3 && l.chromaShiftX == sx && l.chromaShiftY == sy) return f;
    }
    return ColorFormat::Unknown;
}

// By how many bits `chroma` is `luma` shifted down, exactly; -1 when it is no such size.
int shiftBetween(int luma, int chroma) {
    // Luma 1920 with chroma 960 gives 1, and with 480 gives 2. Luma 1919 with chroma 960 gives -1,
    // since 960 << 1 is 1920: odd sizes are not rounded.
    for (int s = 0; s <= 2; ++s)
        if (chroma << s == luma) return s;
    return -1;
}

}  // namespace

PClip makeExtractPlane(const char* name, const PClip& clip, int plane) {
    const VideoInfo& ci = clip->GetVideoInfo();
    // A grey clip has one plane, so U and V are refused while Y goes through.
    if (plane >= ci.planeCount())
        throw HostError(std::string(name) + ": the clip is grey: it has no " + kPlaneNames[plane] + " plane");
    VideoInfo vi = ci;
    // The result is grey at the source's depth and has the plane's own size: U of a 1920x1080
    // 4:2:0 clip is 960x540.
    vi.format = withBits(ColorFormat::Y8, ci.BitsPerComponent());
    vi.width = ci.planeWidth(plane);
    vi.height = ci.planeHeight(plane);
    vi.siting = ChromaSiting::Unspecified;
    return PClip(new PlanesClip(vi, {clip}, {plane}));
}

PClip makeCombinePlanes(const PClip& y, const PClip& u, const PClip& v) {
    // The pointers refer to the clips' own VideoInfo, which y, u and v keep alive during the call.
    const std::pair<const char*, const VideoInfo*> clips[] = {
        {"y", &y->GetVideoInfo()}, {"u", &u->GetVideoInfo()}, {"v", &v->GetVideoInfo()}};
    const VideoInfo& yi = *clips[0].second;
    // y goes through the loop as well: only the grey test can fail for it, the others compare it
    // with itself.
    for (const auto& [name, ci] : clips) {
        const std::string which = std::string("CombinePlanes: ") + name;
        if (ci->planeCount() != 1)
            throw HostError(which + " is " + formatDescription(ci->format) + ": each plane must be a grey clip (ExtractY, "
                            "ExtractU and ExtractV make them)");
        if (ci->BitsPerComponent() != yi.BitsPerComponent())
            throw HostError(which + " is " + std::to_string(ci->BitsPerComponent()) + "-bit but y is " +
                            std::to_string(yi.BitsPerComponent()) + "-bit (the planes must have one depth)");
        if (ci->numFrames != yi.numFrames)
            throw HostError(which + " has " + std::to_string(ci->numFrames) + " frames but y has " +
                            std::to_string(yi.numFrames) + " (the planes must have one length)");
        // Cross-multiplied, so equal rates written differently match: 50/2 and 25/1 give 50 * 1 ==
        // 25 * 2. The cast widens the product to 64 bits, where it cannot overflow.
        if (static_cast<unsigned long long>(ci->fpsNumerator) * yi.fpsDenominator !=
            static_cast<unsigned long long>(yi.fpsNumerator) * ci->fpsDenominator)
            throw HostError(which + " runs at " + std::to_string(ci->fpsNumerator) + "/" + std::to_string(ci->fpsDenominator) +
                            " fps but y at " + std::to_string(yi.fpsNumerator) + "/" + std::to_string(yi.fpsDenominator) +
                            " (the planes must have one rate)");
    }
    const VideoInfo& ui = *clips[1].second;
    const VideoInfo& vi2 = *clips[2].second;
    const auto sizeOf = [](const VideoInfo& c) { return std::to_string(c.width) + "x" + std::to_string(c.height); };
    // Has to come before the format is chosen, which measures only u against the luma.
    if (ui.width != vi2.width || ui.height != vi2.height)
        throw HostError("CombinePlanes: u is " + sizeOf(ui) + " but v is " + sizeOf(vi2) + " (the chroma planes must have one size)");
    // For 1920x1080 with 960x540 the shifts are 1 and 1, the 4:2:0 layout. A -1 from shiftBetween
    // matches no layout and ends as Unknown.
    const ColorFormat base = formatOfShifts(shiftBetween(yi.width, ui.width), shiftBetween(yi.height, ui.height));
    if (base == ColorFormat::Unknown)
        throw HostError("CombinePlanes: a " + sizeOf(yi) + " luma plane and " + sizeOf(ui) +
                        " chroma planes make no YUV format (the chroma planes are the luma's size, half its width, "
                        "half its width and height, or a quarter of its width)");
    // Length, rate and the other properties come from y; only the format changes.
    VideoInfo out = yi;
    out.format = withBits(base, yi.BitsPerComponent());
    // Each input is grey, so its samples are in plane Y, whichever output plane they become.
    return PClip(new PlanesClip(out, {y, u, v}, {PLANAR_Y, PLANAR_Y, PLANAR_Y}));
}

}  // namespace PellixHost
