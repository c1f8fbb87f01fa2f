/*
 * Checks the clips a filter is given, words the refusals, and runs one output frame through a
 * filter's frame set. The check functions return a message, empty when nothing is wrong, and leave
 * the throwing to their caller, while filterInputs throws by itself. Plane modes must pass
 * checkCopySources before rewriteModesForInPlace changes them. For each request produceFrame then
 * fetches the frames the set names, turns them into raw planes and passes them to the filter's
 * processFrame.
 */
#include "framework/filter_clip.h"

#include <algorithm>
#include <cstdio>

#include "framework/host_features.h"
#include "framework/simd.h"

namespace Pellix {

namespace {
const char* const kClipNames[3] = {"the first clip", "the second clip", "the third clip"};
const char* const kPlaneNames[3] = {"Y", "U", "V"};
}  // namespace

std::string describeClip(const VideoInfo& vi) {
    const PlanarLayout l = planarLayout(vi.format);
    return std::to_string(vi.width) + "x" + std::to_string(vi.height) + " " + pixelTypeName(vi.format) + " (" +
           l.sampling + ")";
}

namespace {
// The joiner before Y8 is "or", so the list reads as a sentence only while Y8 stands last in
// kPlanarFormats.
std::string eightBitFormats() {
    std::string list;
    for (ColorFormat f : kPlanarFormats) {
        const PlanarLayout l = planarLayout(f);
        list += (list.empty() ? "" : f == ColorFormat::Y8 ? " or " : ", ") + std::string(l.name) + " (" + l.sampling + ")";
    }
    return list;
}

std::string deepFormats() {
    std::string list;
    for (ColorFormat f : kPlanarFormats)
        list += (list.empty() ? "" : f == ColorFormat::Y8 ? " or " : ", ") + std::string(pixelTypeName(withBits(f, 9))) +
                " to " + pixelTypeName(withBits(f, 16));
    return list;
}

// The bits a format value holds beyond those it may have (17 and up), 0 for any other value.
int tooManyBits(ColorFormat format) {
    // The low byte is the base format and the bits above it the depth: 0x1101 splits into base 1
    // and 17 bits, so 17 is returned.
    const int v = static_cast<int>(format), base = v & 0xFF, bits = v >> 8;
    return base >= 1 && base <= 5 && bits > kMaxSampleBits ? bits : 0;
}
}  // namespace

// Stops at the first problem found. count must be at least 1, since clips[0] is read as the
// reference after the loop.
std::string checkClips(const char* filterName, const PClip* clips, int count, const char* const* names,
                       Depths depths) {
    const std::string prefix = std::string(filterName) + " : ";
    const std::string taken = depths == Depths::EightBit
                                  ? "must be 8-bit planar: " + eightBitFormats()
                                  : "must be planar with 8 to 16 bits per sample: " + eightBitFormats() +
                                        " at 8 bits, or " + deepFormats();
    for (int i = 0; i < count; ++i) {
        if (!clips[i]) return prefix + names[i] + " is missing";
        const VideoInfo& vi = clips[i]->GetVideoInfo();
        // Asked before isPlanar so that a depth beyond the limit is reported with its number.
        if (const int bits = tooManyBits(vi.format))
            return prefix + names[i] + " has " + std::to_string(bits) + " bits per sample, but it " + taken;
        if (!vi.isPlanar()) return prefix + names[i] + " " + taken;
        if (vi.BitsPerComponent() > 8) {
            if (depths == Depths::EightBit)
                return prefix + names[i] + " is " + describeClip(vi) + ", but " + filterName +
                       " takes 8-bit clips only: " + eightBitFormats();
            if (!hostTakesDeepSamples())
                return prefix + names[i] + " is " + describeClip(vi) +
                       ", but the host does not announce deep samples (HOST_DEEP_SAMPLES), so its frames of more "
                       "than 8 bits cannot be taken";
        }
        if (vi.width <= 0 || vi.height <= 0)
            return prefix + names[i] + " must have a positive width and height, not " + std::to_string(vi.width) +
                   "x" + std::to_string(vi.height);
        if (!vi.sizeFitsFormat())
            return prefix + names[i] + " is " + describeClip(vi) + ", but " + planarLayout(vi.format).sampling +
                   " needs " + planarLayout(vi.format).sizeRule;
    }
    // Each clip has passed on its own by now, so only differences from the first remain. The
    // format value holds the depth too, so YUV420P10 beside YV12 is refused even at equal size.
    const VideoInfo& ref = clips[0]->GetVideoInfo();
    for (int i = 1; i < count; ++i) {
        const VideoInfo& vi = clips[i]->GetVideoInfo();
        if (vi.width != ref.width || vi.height != ref.height || vi.format != ref.format)
            return prefix + names[i] + " is " + describeClip(vi) + " but " + names[0] + " is " + describeClip(ref);
    }
    return {};
}

std::string checkInputs(const char* filterName, const FrameSet& frameSet, const PClip clips[3], Depths depths) {
    return checkClips(filterName, clips, clipsNamed(frameSet), kClipNames, depths);
}

FilterInputs filterInputs(const AVSValue& args, int clipCount, const char* filterName, IScriptEnvironment* env) {
    FilterInputs in;
    // A missing argument leaves its slot null. Only the first is refused here; checkClips reports
    // the others by name.
    for (int i = 0; i < clipCount; ++i)
        if (args.IsArray() && args.ArraySize() > i) in.clips[i] = args[i].AsClip();
    if (!in.clips[0]) env->ThrowError("%s : the first argument must be a clip", filterName);
    return in;
}

std::string checkCopySources(const char* filterName, const FrameSet& frameSet, PlaneFilter& filter) {
    const bool inPlace = frameSet[0].access == FrameAccess::InPlace;
    for (int p = 0; p < filter.planeCount(); ++p) {
        const int32_t code = filter.planeMode(p).code;
        if (code != PlaneMode::CopyFirst && code != PlaneMode::CopySecond) continue;
        // In place, the output already holds the first clip's plane and the second clip sits in
        // the first source slot; the message speaks of the mode the script asked for.
        const int slot = code == PlaneMode::CopyFirst ? (inPlace ? 0 : 1) : (inPlace ? 1 : 2);
        // Slot 0 needs no source and passes. With FrameSets::newFromFirst, a copy from the second
        // source gives slot 2, which is NoFrame, and is refused.
        if (slot && frameSet[slot].access == FrameAccess::NoFrame) {
            char message[200];
            std::snprintf(message, sizeof message, "%s : %s asks for a copy from a %s source, which this filter has not",
                          filterName, kPlaneNames[p], code == PlaneMode::CopyFirst ? "first" : "second");
            return message;
        }
    }
    return {};
}

// Must run once only: a second pass would turn the copy-first made from copy-second into leave,
// and the second clip's plane would not be copied.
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
    // Plane holds a non-const pointer, so read pointers lose their const here; produceFrame asks
    // for write pointers only for the output.
    for (int p = 0; p < 3; ++p)
        fp[p] = Plane{write ? f->GetWritePtr(p) : const_cast<uint8_t*>(f->GetReadPtr(p)), f->GetPitch(p)};
    return fp;
}
}  // namespace

PVideoFrame produceFrame(PlaneFilter& filter, const FrameSet& frameSet, const PClip clips[3], const VideoInfo& vi,
                         int n, IScriptEnvironment* env) {
    // Holds the references until processFrame is done, since the planes are bare pointers into
    // these frames.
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
                // Must come before the write pointers are taken: a shared frame is replaced in
                // slots[k] by a copy, and earlier pointers would lead to the old one.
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
