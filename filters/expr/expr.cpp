/*
 * Builds a new frame whose processed planes are computed from expressions over the pixels of one
 * or more clips. createExpr gathers the clips and parameters and constructs an ExprClip; its
 * ExprFilter base parses one program per processed plane and prepares the kernels, and any error
 * is thrown before a frame is requested. For a frame, GetFrame fetches the same frame number from
 * the inputs, stores the planes with setFrame and then starts processFrame. That order matters,
 * because processPlane reads its sources and destination from the stored state.
 */
#include "filters/expr/expr.h"

#include <string>

#include "filters/expr/expr_kernels.h"
#include "framework/filter_clip.h"

namespace Pellix {

namespace {

const char* const kPlaneParams[3] = {"yExpr", "uExpr", "vExpr"};
const char* const kPlaneNames[3] = {"Y", "U", "V"};
const char* const kClipNames[kExprMaxClips] = {
    "clip x", "clip y", "clip z", "clip a", "clip b", "clip c", "clip d", "clip e", "clip f",
    "clip g", "clip h", "clip i", "clip j", "clip k", "clip l", "clip m", "clip n", "clip o",
    "clip p", "clip q", "clip r", "clip s", "clip t", "clip u", "clip v", "clip w"};

// Shortens long expressions for error messages: up to 60 bytes appear whole, a longer text as its
// first 60 followed by "...".
std::string quoted(const std::string& text) {
    constexpr size_t kShown = 60;
    return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

}  // namespace

// The "x" defaults of yExpr, uExpr and vExpr do not take effect: the constructor uses those
// parameters only when given, and otherwise takes expr.
Signature ExprFilter::signature() {
    Signature s{clipsParam(), stringParam("expr", "x"), stringParam("yExpr", "x"), stringParam("uExpr", "x"),
                stringParam("vExpr", "x")};
    // A new frame has nothing to leave: every plane is processed unless the script says otherwise.
    appendCommonParams(s, PlaneMode::Process);
    return s;
}

ExprFilter::ExprFilter(const ParamValues& params, int clipCount) : PerPlaneFilter(params) {
    if (!error.empty()) return;
    const PlanarLayout layout = planarLayout(params.clipFormat);
    for (int p = 0; p < 3; ++p) {
        // Chroma sizes are the luma sizes shifted down, so a width of 1920 with a shift of 1 gives
        // 960.
        planeWidths[p] = p == 0 ? clipWidth : clipWidth >> layout.chromaShiftX;
        planeHeights[p] = p == 0 ? clipHeight : clipHeight >> layout.chromaShiftY;
    }
    for (int p = 0; p < planeCount(); ++p) {
        // Planes in other modes get no program or kernels, and their expressions are not parsed,
        // so a mistake in one raises no error.
        if (planeMode(p).code != PlaneMode::Process) continue;
        const ParamValue own = params.get(kPlaneParams[p]);
        const std::string text = own.given ? own.text : params.get("expr").text;
        const std::string source =
            own.given ? std::string(kPlaneParams[p]) : std::string("expr (for plane ") + kPlaneNames[p] + ")";
        ExprParse parsed = parseExpr(text, clipCount, bits);
        if (!parsed.error.empty()) {
            error = std::string(name) + " : " + source + " " + quoted(text) + ": " + parsed.error;
            return;
        }
        // The program is moved into its member first, and the kernels are built from there;
        // parsed.program must not be used after this.
        programs[p] = std::move(parsed.program);
        addExprKernels(planeKernels[p], programs[p], cpuFlags, false, code);
    }
}

// Keeps a pointer to sources, not a copy, so the caller's vector must outlive the processing of
// the frame.
void ExprFilter::setFrame(const FramePlanes& dst, const std::vector<FramePlanes>& sources, int32_t frame) {
    frameDst = dst;
    frameSources = &sources;
    frameNumber = frame;
}

// The Plane arguments are ignored because they cannot carry every clip. The stored planes begin at
// the frame's corner, so the position of the processed area goes along separately as x0 and y0,
// from the luma or chroma offsets.
void ExprFilter::processPlane(int plane, const KernelQuery& q, const Plane&, const Plane&, const Plane&,
                              const Plane&, int32_t width, int32_t height) {
    const bool luma = plane == 0;
    const int32_t x0 = luma ? offX : offXc, y0 = luma ? offY : offYc;
    ExprInputs inputs;
    for (size_t c = 0; c < frameSources->size(); ++c) {
        inputs.planes[c] = (*frameSources)[c][plane].ptr;
        inputs.pitches[c] = (*frameSources)[c][plane].pitch;
    }
    inputs.planeWidth = planeWidths[plane];
    inputs.planeHeight = planeHeights[plane];
    const ExprRowKernel kernel = planeKernels[plane].select(q);
    runExprPlane(kernel, programs[plane], frameDst[plane].ptr, frameDst[plane].pitch, inputs, x0, y0, width, height,
                 frameNumber);
}

namespace {

class ExprClip : public ExprFilter, public GenericVideoFilter {
public:
    // Needs at least one clip, since clips[0] is read while the bases are initialised; createExpr
    // checks that beforehand.
    ExprClip(const ParamValues& params, const std::vector<PClip>& clips, IScriptEnvironment* env)
        : ExprFilter(params, static_cast<int>(clips.size())), GenericVideoFilter(clips[0]), inputs(clips) {
        // The inputs first: the expressions are read at the clips' depth.
        std::string problem =
            checkClips(name, inputs.data(), static_cast<int>(inputs.size()), kClipNames, Depths::UpTo16);
        if (problem.empty()) problem = errorText();
        if (problem.empty() && inputs.size() < 2)
            for (int p = 0; p < planeCount(); ++p)
                if (planeMode(p).code == PlaneMode::CopySecond) {
                    problem = std::string(name) + " : " + kPlaneNames[p] +
                              " asks for a copy from clip y, which this call does not give";
                    break;
                }
        // The message can quote the script's expression, where "%" is an operator, so it must be
        // passed as an argument and not as the format.
        if (!problem.empty()) env->ThrowError("%s", problem.c_str());
        for (const PClip& c : inputs) c->SetCacheHints(CACHE_READ, 1);
    }

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        // Holds references to the source frames until the output is done; the raw pointers in
        // planes depend on them.
        std::vector<PVideoFrame> frames;
        frames.reserve(inputs.size());
        std::vector<FramePlanes> planes(inputs.size());
        for (size_t c = 0; c < inputs.size(); ++c) {
            frames.push_back(inputs[c]->GetFrame(n, env));
            for (int p = 0; p < 3; ++p)
                planes[c][p] = Plane{const_cast<uint8_t*>(frames[c]->GetReadPtr(p)), frames[c]->GetPitch(p)};
        }
        PVideoFrame out = env->NewVideoFrame(vi, 16);
        FramePlanes dst;
        for (int p = 0; p < 3; ++p) dst[p] = Plane{out->GetWritePtr(p), out->GetPitch(p)};
        setFrame(dst, planes, n);
        // A missing second clip is passed as empty planes. The constructor has already refused a
        // copy from clip y in that case.
        processFrame(dst, planes[0], planes.size() > 1 ? planes[1] : FramePlanes{}, FramePlanes{});
        return out;
    }

private:
    std::vector<PClip> inputs;
};

}  // namespace

AVSValue createExpr(AVSValue args, void*, IScriptEnvironment* env) {
    const AVSValue& leading = args.IsArray() && args.ArraySize() > 0 ? args[0] : args;
    std::vector<PClip> clips;
    for (int i = 0; i < leading.ArraySize(); ++i) clips.push_back(leading[i].AsClip());
    if (clips.empty() || !clips[0]) env->ThrowError("%s : the first argument must be a clip", ExprFilter::name);
    // The clip count must be limited before construction, because kClipNames has kExprMaxClips
    // entries and is indexed by clip.
    if (clips.size() > static_cast<size_t>(kExprMaxClips))
        env->ThrowError("%s : %zu clips given; it takes at most %d (x, y, z, then a to w)", ExprFilter::name,
                        clips.size(), kExprMaxClips);
    const ParamValues params = parseArguments(args, ExprFilter::signature(), env);
    return AVSValue(static_cast<IClip*>(new ExprClip(params, clips, env)));
}

}  // namespace Pellix
