// The host-facing clip of a filter instance, and the creation callback that builds it.
//
// A filter class F provides:
//   static constexpr const char* name;         its registered script name
//   static constexpr FrameSet frameSet;        the frames one output frame needs
//   static Signature signature();              its parameters (the same at every call)
//   explicit F(const ParamValues&);            derived from PlaneFilter
#pragma once

#include <string>

#include "framework/arguments.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"
#include "host/plugin_interface.h"

namespace Pellix {

// Refusals shared by every filter: inputs of no planar format, of a size their format cannot
// hold, or of another format or size than the first clip; and plane modes that copy from a
// source slot the filter does not have (grey clips have no U and V modes to check). Empty when
// all is well.
std::string checkInputs(const char* filterName, const FrameSet& frameSet, const PClip clips[3]);
// The same for `count` clips named names[i] in the messages ("the first clip", "clip y").
std::string checkClips(const char* filterName, const PClip* clips, int count, const char* const* names);
// "16x8 YV12 (4:2:0)"
std::string describeClip(const VideoInfo& vi);
// The modes are checked as the script gave them, before the in-place rewrite below.
std::string checkCopySources(const char* filterName, const FrameSet& frameSet, PlaneFilter& filter);
// With an in-place output the first clip's planes are already there: copy-first becomes leave,
// and copy-second (the second clip is the first source) becomes copy-first.
void rewriteModesForInPlace(PlaneFilter& filter);

// Tells each input clip what one output frame reads of it (see CACHE_READ), so that a host can
// keep what will be asked for again.
void announceReads(const FrameSet& frameSet, const PClip clips[3]);

// Runs one output frame through the frame set.
PVideoFrame produceFrame(PlaneFilter& filter, const FrameSet& frameSet, const PClip clips[3], const VideoInfo& vi,
                         int n, IScriptEnvironment* env);

template <class F>
class FilterClip : public F, public GenericVideoFilter {
public:
    FilterClip(const ParamValues& params, const PClip& first, const PClip& second, const PClip& third,
               IScriptEnvironment* env)
        : F(params), GenericVideoFilter(first), second_(second), third_(third) {
        const PClip clips[3] = {child, second_, third_};
        std::string problem = F::errorText();
        if (problem.empty()) problem = checkInputs(F::name, F::frameSet, clips);
        if (problem.empty()) {
            problem = checkCopySources(F::name, F::frameSet, *this);
            if (F::frameSet[0].access == FrameAccess::InPlace) rewriteModesForInPlace(*this);
        }
        if (!problem.empty()) env->ThrowError("%s", problem.c_str());
        announceReads(F::frameSet, clips);
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        const PClip clips[3] = {child, second_, third_};
        return produceFrame(*this, F::frameSet, clips, vi, n, env);
    }

private:
    PClip second_;
    PClip third_;
};

template <class F>
AVSValue createFilter(AVSValue args, void*, IScriptEnvironment* env) {
    constexpr int clipCount = clipsNamed(F::frameSet);
    auto clipArg = [&](int i) { return (args.IsArray() && args.ArraySize() > i) ? args[i].AsClip() : PClip(); };
    const PClip first = clipArg(0);
    const PClip second = clipCount > 1 ? clipArg(1) : PClip();
    const PClip third = clipCount > 2 ? clipArg(2) : PClip();
    if (!first) env->ThrowError("%s : the first argument must be a clip", F::name);
    const ParamValues params = parseArguments(args, F::signature(), env);
    return AVSValue(static_cast<IClip*>(new FilterClip<F>(params, first, second, third, env)));
}

}  // namespace Pellix
