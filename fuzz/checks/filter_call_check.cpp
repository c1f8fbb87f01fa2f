// Random calls of the module's functions: a function picked from those the module registered,
// clips of random planar formats and depths (8 bits most often, else 9, 10, 12 or 16), sizes
// (down to one chroma sample) and contents, random plane modes,
// rectangles, thresholds, mode strings, kernels and expressions. Each filter call runs twice,
// with only the plain kernels and under a random processor level; a finding is a crash, a
// sanitizer report, a hang, a write outside a plane (guard bytes), a write into an input frame,
// or any difference between the two runs. Refused calls are fine as long as both runs refuse
// alike. The string functions run once, for crashes and hangs.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fuzz/checks/byte_reader.h"
#include "fuzz/checks/checks.h"
#include "framework/cpu_levels.h"
#include "host/core/cpu_features.h"
#include "host/core/frame.h"
#include "host/core/host_error.h"
#include "host/core/sources.h"

namespace PellixFuzz {

using PellixHost::Environment;
using PellixHost::FunctionEntry;
using PellixHost::HostError;
using PellixHost::HostFrame;
using PellixHost::NamedArg;

namespace {

// The processor features this machine can run the module's kernels for.
long runnableFlags() {
    static const long flags = Pellix::runnableHostFlags(PellixHost::detectCpuFlags());
    return flags;
}

// Words the filters give a meaning to, and texts of the forms their string parameters take.
const char* const kKnownTexts[] = {
    "and", "or", "xor", "andn", "min", "max", "AND", "",
    "square", "horizontal", "vertical", "both", "Square",
    "sobel", "roberts", "laplace", "Sobel",
    "replace", "dump",
    "x", "y", "x 2 *", "x y + 2 /", "x 128 > 255 0 ?", "x y - abs", "x pi * 255 / sin 128 * 128 +",
    "0 0 /", "1 0 /", "x y %", "x 0 %", "+", "x 1 2 3", "x y ^", "x log", "y x - 4 * 128 +",
    "1", "1 1 1", "1 2 1", "1 2 4 2 1", "1 1 1 1 1 1 1", "0 0 0", "-1 2 -1",
    "1 2 1 0 0 0 -1 -2 -1", "1 2 1 0 0 0 -1 -2 -1 4", "0 0 0 0 0 0 0 0 0", "1 1 1 1 1 1 1 1 1 0",
    "-1 -1 -1 -1 8 -1 -1 -1 -1", "32767 32767 32767 32767 32767 32767 32767 32767 32767",
    "-32768 -32768 -32768 -32768 -32768 -32768 -32768 -32768 -32768 1", "1 1 1 1 1 1 1 1 1 -1",
    "1e9 1 1 1 1 1 1 1 1", "1 1 1 1 1 1 1 1",
    "(1,0);(-1,0)", "0 0", "1 2 3", "-1 -1 1 1", "-100 -100 100 100", "2147483647 0", "0 -2147483648",
    "1e30 1e30", "(0,5);(5,0);(-5,0);(0,-5)",
};

const char* const kNumberWords[] = {"0",    "1",     "-1",   "2",     "255",  "256", "-255", "7",
                                    "1.5",  "-0.5",  "1e9",  "-1e30", "1e300", "65535", "32768",
                                    "-32769", "2147483647", "-2147483648", "4294967296", "pi", "x", "cos"};
const char kSeparators[] = " (),;.";

bool sameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

int leadingClips(const FunctionEntry& f) {
    int n = 0;
    while (n < static_cast<int>(f.decls.size()) && f.decls[n].name.empty() && f.decls[n].type == 'c') ++n;
    return n;
}

class CallBuilder {
public:
    CallBuilder(ByteReader& in, Environment& env) : in_(in), env_(env) {}

    int32_t integer(int32_t lo, int32_t hi) {
        switch (in_.range(0, 9)) {
        case 0: return INT_MIN;
        case 1: return INT_MAX;
        case 2: return in_.int32();
        case 3: return -1;
        case 4: return 0;
        default: return in_.range(lo, hi);
        }
    }

    int32_t planeMode() {
        static const int32_t modes[] = {1, 2, 3, 4, 0, -1, -128, -255, 5, 255, 256, -256};
        if (in_.range(0, 7) == 0) return in_.int32();
        return modes[in_.range(0, static_cast<int>(std::size(modes)) - 1)];
    }

    const char* text() {
        std::string s;
        switch (in_.range(0, 5)) {
        case 0:
        case 1:
            return in_.pick(kKnownTexts);
        case 2:
        case 3: {  // a number list with arbitrary separators
            const int count = in_.range(0, 12);
            for (int i = 0; i < count; ++i) {
                if (in_.flag())
                    s += in_.pick(kNumberWords);
                else
                    s += std::to_string(in_.range(-40, 40));
                s += kSeparators[in_.flag() ? 0 : in_.range(0, 5)];
            }
            break;
        }
        case 4: {  // a shape text of one of the module's generators
            const FunctionEntry* shape = shapeGenerator();
            if (shape) {
                std::vector<AVSValue> args;
                for (size_t i = 0; i < shape->decls.size() && in_.flag(); ++i)
                    if (shape->decls[i].type == 'i') args.emplace_back(in_.range(-2, 6));
                try {
                    AVSValue v = env_.invoke(shape->name, args);
                    if (v.IsString()) s = v.AsString("");
                } catch (const HostError&) {
                }
            }
            break;
        }
        default:
            s = in_.text(64);
        }
        texts_.push_back(s);
        return texts_.back().c_str();
    }

    // A value for the named parameter, of its declared type, on a frame of the given size.
    AVSValue value(const PellixHost::ParamDecl& d, int width, int height, bool shapeRadius) {
        switch (d.type) {
        case 'b': return AVSValue(in_.flag());
        case 'f': return AVSValue(in_.flag() ? in_.anyDouble() : static_cast<double>(in_.range(-3000, 3000)) / 10);
        case 's': return AVSValue(text());
        case 'i':
            if (sameName(d.name, "Y") || sameName(d.name, "U") || sameName(d.name, "V")) return AVSValue(planeMode());
            if (sameName(d.name, "offX") || sameName(d.name, "w")) return AVSValue(integer(-4, width + 4));
            if (sameName(d.name, "offY") || sameName(d.name, "h")) return AVSValue(integer(-4, height + 4));
            // The module keeps every shape text it returns, so shapes stay small, apart from
            // the extremes, which are refused before any text is made. No free 32-bit value:
            // the fuzzer would steer it to the largest shapes allowed, many MiB each, and a
            // large radius beside a small one is such a shape.
            if (shapeRadius) {
                static const int32_t extremes[] = {INT_MIN, INT_MAX};
                return AVSValue(in_.flag() ? in_.range(-3, 6) : in_.pick(extremes));
            }
            return AVSValue(integer(-20, 300));
        default: return AVSValue();
        }
    }

    // One of the module's functions that take radii and return a coordinate text.
    const FunctionEntry* shapeGenerator() {
        std::vector<const FunctionEntry*> shapes;
        for (const FunctionEntry& f : env_.functions())
            if (leadingClips(f) == 0 && !f.decls.empty() && f.decls[0].type == 'i') shapes.push_back(&f);
        if (shapes.empty()) return nullptr;
        return shapes[in_.range(0, static_cast<int>(shapes.size()) - 1)];
    }

private:
    ByteReader& in_;
    Environment& env_;
    std::deque<std::string> texts_;  // the string arguments point into these
};

ColorFormat pickFormat(ByteReader& in) {
    constexpr int count = static_cast<int>(sizeof kPlanarFormats / sizeof kPlanarFormats[0]);
    const ColorFormat base = kPlanarFormats[in.range(0, count - 1)];
    static const int kDeeper[] = {9, 10, 12, 16};
    return in.range(0, 2) ? base : withBits(base, kDeeper[in.range(0, 3)]);
}

// A size the format holds: up to 96x48, down to one chroma sample, odd where the format allows.
std::pair<int, int> pickSize(ByteReader& in, ColorFormat format) {
    const PlanarLayout l = planarLayout(format);
    const int sx = 1 << l.chromaShiftX, sy = 1 << l.chromaShiftY;
    const int width = sx * in.range(1, 96 / sx);
    return {width, sy * in.range(1, 48 / sy)};
}

// One clip's frames: random, flat, a two-level mask (0 and max), a ramp, or bytes of the input;
// deep samples of the format's range.
PClip makeClip(ByteReader& in, Environment& env, ColorFormat format, std::pair<int, int> size, int frames) {
    VideoInfo vi;
    vi.format = format;
    std::tie(vi.width, vi.height) = size;
    vi.numFrames = frames;
    const int pattern = in.range(0, 4);
    std::mt19937 rng(in.uint32());
    const uint32_t max = (1u << vi.BitsPerComponent()) - 1;
    const uint32_t flat = in.uint32() & max;
    const bool deep = vi.BytesPerComponent() == 2;
    std::vector<PVideoFrame> list;
    for (int n = 0; n < frames; ++n) {
        PVideoFrame f = env.NewVideoFrame(vi, 16);
        for (int p = 0; p < vi.planeCount(); ++p) {
            const std::vector<uint8_t> given =
                pattern == 4 ? in.bytes(static_cast<size_t>(vi.planeWidth(p)) * vi.planeHeight(p))
                             : std::vector<uint8_t>();
            for (int y = 0; y < vi.planeHeight(p); ++y) {
                uint8_t* row = f->GetWritePtr(p) + static_cast<ptrdiff_t>(y) * f->GetPitch(p);
                for (int x = 0; x < vi.planeWidth(p); ++x) {
                    const size_t i = static_cast<size_t>(y) * vi.planeWidth(p) + x;
                    uint32_t v;
                    switch (pattern) {
                    case 0: v = rng(); break;
                    case 1: v = flat; break;
                    case 2: v = (rng() & 1) ? max : 0; break;
                    case 3: v = static_cast<uint32_t>(x * 16 + y * 8 + n * 32) << (deep ? 4 : 0); break;
                    default: v = i < given.size() ? given[i] * (max / 255) + (rng() & 1) : rng();
                    }
                    const auto sample = static_cast<uint16_t>(v & max);
                    if (deep) std::memcpy(row + 2 * x, &sample, 2);
                    else row[x] = static_cast<uint8_t>(sample);
                }
            }
        }
        list.push_back(f);
    }
    return PClip(new PellixHost::FrameListClip(vi, std::move(list)));
}

// Every byte of every plane buffer of a frame, row padding included.
void appendBytes(const VideoFrame& f, std::vector<uint8_t>& out) {
    for (int p = 0; p < 3 && f.GetReadPtr(p); ++p) {
        const uint8_t* data = f.GetReadPtr(p);
        out.insert(out.end(), data, data + static_cast<size_t>(f.GetPitch(p)) * f.GetHeight(p));
    }
}

struct Outcome {
    bool refused = false;
    std::string message;  // the refusal, or a string result
    std::vector<uint8_t> bytes;
};

Outcome run(Environment& env, const FunctionEntry& f, const std::vector<AVSValue>& positional,
            const std::vector<NamedArg>& named, long flags) {
    env.setCpuFlags(flags);
    Outcome out;
    AVSValue result;
    try {
        result = env.invoke(f.name, positional, named);
    } catch (const HostError& e) {
        out.refused = true;
        out.message = e.what();
        return out;
    }
    if (result.IsString()) out.message = result.AsString("");
    if (!result.IsClip()) return out;
    PClip clip = result.AsClip();
    const int frames = std::min(clip->GetVideoInfo().numFrames, 4);
    for (int n = 0; n < frames; ++n) {
        PVideoFrame frame = clip->GetFrame(n, &env);
        const auto* hf = dynamic_cast<const HostFrame*>(frame.get());
        if (!hf) finding("%s: frame %d is not a frame of the host", f.name.c_str(), n);
        if (!hf->guardsIntact()) finding("%s wrote outside a plane of frame %d (cpu flags %ld)", f.name.c_str(), n, flags);
        appendBytes(*frame, out.bytes);
    }
    return out;
}

// The call in script form, for turning a finding into a test.
void show(const FunctionEntry& f, const std::vector<AVSValue>& positional, const std::vector<NamedArg>& named,
          int width, int height, int frames, const PellixHost::FrameLayout& layout, long level) {
    auto text = [](const AVSValue& v) -> std::string {
        if (v.IsClip()) {
            const VideoInfo& vi = v.AsClip()->GetVideoInfo();
            return "clip " + std::to_string(vi.width) + "x" + std::to_string(vi.height) + " " +
                   pixelTypeName(vi.format);
        }
        if (v.IsBool()) return v.AsBool() ? "true" : "false";
        if (v.IsInt()) return std::to_string(v.AsInt());
        if (v.IsFloat()) return std::to_string(v.AsFloat());
        if (v.IsString()) return std::string("\"") + v.AsString("") + "\"";
        return "?";
    };
    std::string call = f.name + "(";
    for (const AVSValue& v : positional) call += text(v) + ", ";
    for (const NamedArg& a : named) call += a.name + "=" + text(a.value) + ", ";
    std::fprintf(stderr, "%s) on %dx%d, %d frames, pitch +%d, guards %d, cpu flags %ld\n", call.c_str(), width, height,
                 frames, layout.extraPitch, layout.guardBytes, level);
}

}  // namespace

void checkFilterCall(Environment& env, const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const std::vector<FunctionEntry>& functions = env.functions();
    if (functions.empty()) finding("the module registered no function");
    const FunctionEntry& f = functions[in.range(0, static_cast<int>(functions.size()) - 1)];

    PellixHost::FrameLayout layout;
    layout.extraPitch = in.range(0, 40);
    // Without guard zones, reads and writes past a plane meet the allocator's red zones instead.
    layout.guardBytes = in.flag() ? 64 : 0;
    env.setFrameLayout(layout);

    const ColorFormat format = pickFormat(in);
    const auto [width, height] = pickSize(in, format);
    const int frames = in.range(1, 3);
    const int clips = leadingClips(f);
    std::vector<PClip> inputs;
    for (int c = 0; c < clips; ++c) {
        // Now and then a later clip of another format and size, which must never be read out of
        // bounds (it is refused).
        if (c > 0 && in.range(0, 15) == 0) {
            const ColorFormat otherFormat = pickFormat(in);
            inputs.push_back(makeClip(in, env, otherFormat, pickSize(in, otherFormat), frames));
        } else {
            inputs.push_back(makeClip(in, env, format, {width, height}, frames));
        }
    }

    CallBuilder call(in, env);
    std::vector<AVSValue> positional(inputs.begin(), inputs.end());
    std::vector<NamedArg> named;
    for (size_t i = clips; i < f.decls.size(); ++i) {
        const PellixHost::ParamDecl& d = f.decls[i];
        if (!in.flag()) continue;
        if (d.name.empty())
            positional.push_back(call.value(d, width, height, clips == 0));
        else
            named.push_back({d.name, call.value(d, width, height, clips == 0)});
    }

    std::vector<uint8_t> inputBytes;
    for (const PClip& c : inputs)
        for (int n = 0; n < frames; ++n) appendBytes(*c->GetFrame(n, &env), inputBytes);

    // One flag per feature of the host's table, in its order; none picked means all of them.
    long level = 0;
    for (const PellixHost::CpuFeature& feature : PellixHost::cpuFeatures())
        if (in.flag()) level |= feature.bit;
    level &= runnableFlags();
    if (level == 0) level = runnableFlags();

    if (std::getenv("PELLIX_FUZZ_SHOW")) show(f, positional, named, width, height, frames, layout, level);

    const Outcome plain = run(env, f, positional, named, 0);
    // A string function has no kernels to compare, and each text it returns stays in memory.
    if (clips == 0) return;
    const Outcome other = run(env, f, positional, named, level);
    if (plain.refused != other.refused)
        finding("%s: %s with only the plain kernels but %s under cpu flags %ld: %s", f.name.c_str(),
                plain.refused ? "refused" : "accepted", other.refused ? "refused" : "accepted", level,
                (plain.refused ? plain.message : other.message).c_str());
    if (plain.message != other.message)
        finding("%s: '%s' with only the plain kernels but '%s' under cpu flags %ld", f.name.c_str(),
                plain.message.c_str(), other.message.c_str(), level);
    if (plain.bytes != other.bytes) {
        size_t i = 0;
        while (i < plain.bytes.size() && i < other.bytes.size() && plain.bytes[i] == other.bytes[i]) ++i;
        finding("%s: cpu flags %ld differ from the plain kernels at output byte %zu of %zu", f.name.c_str(), level, i,
                plain.bytes.size());
    }

    std::vector<uint8_t> after;
    for (const PClip& c : inputs)
        for (int n = 0; n < frames; ++n) {
            PVideoFrame frame = c->GetFrame(n, &env);
            if (!static_cast<const HostFrame*>(frame.get())->guardsIntact()) finding("%s wrote outside an input plane", f.name.c_str());
            appendBytes(*frame, after);
        }
    if (after != inputBytes) finding("%s changed an input frame", f.name.c_str());
}

}  // namespace PellixFuzz
