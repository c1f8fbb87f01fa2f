#include "framework/filter_clip.h"

#include <algorithm>
#include <cstdio>

#include "framework/simd.h"

namespace Pellix {

namespace {
const char* const kClipNames[3] = {"the first clip", "the second clip", "the third clip"};
const char* const kPlaneNames[3] = {"Y", "U", "V"};
}  // namespace

std::string describeClip(const VideoInfo& vi) {
    const PlanarLayout l = planarLayout(vi.format);
    return std::to_string(vi.width) + "x" + std::to_string(vi.height) + " " + l.name + " (" + l.sampling + ")";
}

namespace {
std::string supportedFormats() {
    std::string list;
    for (ColorFormat f : kPlanarFormats) {
        const PlanarLayout l = planarLayout(f);
        list += (list.empty() ? "" : f == ColorFormat::Y8 ? " or " : ", ") + std::string(l.name) + " (" + l.sampling + ")";
    }
    return list;
}
}  // namespace

std::string checkClips(const char* filterName, const PClip* clips, int count, const char* const* names) {
    const std::string prefix = std::string(filterName) + " : ";
    for (int i = 0; i < count; ++i) {
        if (!clips[i]) return prefix + names[i] + " is missing";
        const VideoInfo& vi = clips[i]->GetVideoInfo();
        if (!vi.isPlanar())
            return prefix + names[i] + " must be 8-bit planar: " + supportedFormats();
        if (vi.width <= 0 || vi.height <= 0)
            return prefix + names[i] + " must have a positive width and height, not " +
                   std::to_string(vi.width) + "x" + std::to_string(vi.height);
        if (!vi.sizeFitsFormat())
            return prefix + names[i] + " is " + describeClip(vi) + ", but " +
                   planarLayout(vi.format).sampling + " needs " + planarLayout(vi.format).sizeRule;
    }
    const VideoInfo& ref = clips[0]->GetVideoInfo();
    for (int i = 1; i < count; ++i) {
        const VideoInfo& vi = clips[i]->GetVideoInfo();
        if (vi.width != ref.width || vi.height != ref.height || vi.format != ref.format)
            return prefix + names[i] + " is " + describeClip(vi) + " but " + names[0] + " is " + describeClip(ref);
    }
    return {};
}

std::string checkInputs(const char* filterName, const FrameSet& frameSet, const PClip clips[3]) {
    return checkClips(filterName, clips, clipsNamed(frameSet), kClipNames);
}

std::string checkCopySources(const char* filterName, const FrameSet& frameSet, PlaneFilter& filter) {
    const bool inPlace = frameSet[0].access == FrameAccess::InPlace;
    for (int p = 0; p < filter.planeCount(); ++p) {
        const int32_t code = filter.planeMode(p).code;
        if (code != PlaneMode::CopyFirst && code != PlaneMode::CopySecond) continue;
        // In place, the output already holds the first clip's plane and the second clip sits in
        // the first source slot; the message speaks of the mode the script asked for.
        const int slot = code == PlaneMode::CopyFirst ? (inPlace ? 0 : 1) : (inPlace ? 1 : 2);
        if (slot && frameSet[slot].access == FrameAccess::NoFrame) {
            char message[200];
            std::snprintf(message, sizeof message, "%s : %s asks for a copy from a %s source, which this filter has not",
                          filterName, kPlaneNames[p], code == PlaneMode::CopyFirst ? "first" : "second");
            return message;
        }
    }
    return {};
}

void rewriteModesForInPlace(PlaneFilter& filter) {
    for (int p = 0; p < 3; ++p) {
        PlaneMode& m = filter.planeMode(p);
        if (m.code == PlaneMode::CopyFirst) m = PlaneMode::of(PlaneMode::Leave);
        else if (m.code == PlaneMode::CopySecond) m = PlaneMode::of(PlaneMode::CopyFirst);
    }
}

void announceReads(const FrameSet& frameSet, const PClip clips[3]) {
    for (const FrameSetEntry& e : frameSet)
        if ((e.access == FrameAccess::Read || e.access == FrameAccess::InPlace) && clips[e.clip])
            clips[e.clip]->SetCacheHints(CACHE_READ, std::max(1, 1 - e.offset));
}

namespace {
FramePlanes planesOf(const PVideoFrame& f, bool write) {
    FramePlanes fp;
    if (!f) return fp;
    for (int p = 0; p < 3; ++p)
        fp[p] = Plane{write ? f->GetWritePtr(p) : const_cast<uint8_t*>(f->GetReadPtr(p)), f->GetPitch(p)};
    return fp;
}
}  // namespace

PVideoFrame produceFrame(PlaneFilter& filter, const FrameSet& frameSet, const PClip clips[3], const VideoInfo& vi,
                         int n, IScriptEnvironment* env) {
    PVideoFrame slots[4];
    FramePlanes dst;
    for (int k = 0; k < 4; ++k) {
        const FrameSetEntry& e = frameSet[k];
        switch (e.access) {
            case FrameAccess::Read: slots[k] = clips[e.clip]->GetFrame(n + e.offset, env); break;
            case FrameAccess::NewFrame:
                slots[k] = env->NewVideoFrame(vi, 16);
                dst = planesOf(slots[k], true);
                break;
            case FrameAccess::InPlace:
                slots[k] = clips[e.clip]->GetFrame(n + e.offset, env);
                env->MakeWritable(&slots[k]);
                dst = planesOf(slots[k], true);
                break;
            case FrameAccess::NoFrame: break;
        }
    }
    filter.processFrame(dst, planesOf(slots[1], false), planesOf(slots[2], false), planesOf(slots[3], false));
    return slots[0];
}

}  // namespace Pellix
