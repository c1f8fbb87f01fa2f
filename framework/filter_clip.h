// The host-facing clip of a filter instance, and the creation callback that builds it.
//
// A filter class F provides:
//   static constexpr const char* name;         its registered script name
//   static constexpr FrameSet frameSet;        the frames one output frame needs
//   static Signature signature();              its parameters (the same at every call)
//   explicit F(const ParamValues&);            derived from PlaneFilter
// A filter of 8-bit clips is a class; a filter of every depth is a class template over the
// sample type, F<uint8_t> and F<uint16_t>, and its creation takes the one of the clip's depth.
#pragma once

#include <string>

#include "framework/arguments.h"
#include "framework/frame_set.h"
#include "framework/plane_filter.h"
#include "interface/plugin_interface.h"

namespace Pellix {

// The depths a filter takes.
enum class Depths { EightBit, UpTo16 };

// Refusals shared by every filter: inputs of no planar format, of a depth the filter does not
// take (or of 9 to 16 bits on a host that does not announce deep samples), of a size their
// format cannot hold, or of another format, depth or size than the first clip; and plane modes
// that copy from a source slot the filter does not have (grey clips have no U and V modes to
// check). Empty when all is well.
std::string checkInputs(const char* filterName, const FrameSet& frameSet, const PClip clips[3], Depths depths);
// The same for `count` clips named names[i] in the messages ("the first clip", "clip y").
std::string checkClips(const char* filterName, const PClip* clips, int count, const char* const* names,
                       Depths depths = Depths::EightBit);
// "16x8 YV12 (4:2:0)", "16x8 YUV420P10 (4:2:0)"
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
    FilterClip(const ParamValues& params, const PClip& first, const PClip& second, const PClip& third, Depths depths,
               IScriptEnvironment* env)
        : F(params), GenericVideoFilter(first), second_(second), third_(third) {
        const PClip clips[3] = {child, second_, third_};
        // The inputs first: a parameter's message may speak of a range the clip's depth sets.
        std::string problem = checkInputs(F::name, F::frameSet, clips, depths);
        if (problem.empty()) problem = F::errorText();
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

// The input clips of a filter whose frame set names `clipCount` of them; the first must be there.
struct FilterInputs {
    PClip clips[3];
};
FilterInputs filterInputs(const AVSValue& args, int clipCount, const char* filterName, IScriptEnvironment* env);

template <class F>
AVSValue makeFilter(const AVSValue& args, Depths depths, IScriptEnvironment* env) {
    const FilterInputs in = filterInputs(args, clipsNamed(F::frameSet), F::name, env);
    const ParamValues params = parseArguments(args, F::signature(), env);
    return AVSValue(static_cast<IClip*>(new FilterClip<F>(params, in.clips[0], in.clips[1], in.clips[2], depths, env)));
}

// A filter of 8-bit clips.
template <class F>
AVSValue createFilter(AVSValue args, void*, IScriptEnvironment* env) {
    return makeFilter<F>(args, Depths::EightBit, env);
}

// A filter of every depth: bytes at 8 bits, 16-bit samples from 9 to 16 bits.
template <template <class> class F>
AVSValue createFilter(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip first = filterInputs(args, 1, F<uint8_t>::name, env).clips[0];
    if (bitsPerSample(first->GetVideoInfo().format) > 8) return makeFilter<F<uint16_t>>(args, Depths::UpTo16, env);
    return makeFilter<F<uint8_t>>(args, Depths::UpTo16, env);
}

}  // namespace Pellix
