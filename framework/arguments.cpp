#include "framework/arguments.h"

#include "framework/debug_log.h"

namespace Pellix {

ParamValue ParamValues::get(const std::string& name) const {
    for (const auto& [value, valueName] : values)
        if (valueName == name) return value;
    return ParamValue{};
}

CpuFlags computeCpuFlags(const bool switches[kCpuSwitchCount], IScriptEnvironment* env) {
    // The host is asked once for every switch that is on and has levels it reports, and never
    // for one that is off; the answer serves all the levels that switch allows.
    CpuFlags flags = 0;
    for (int s = 0; s < kCpuSwitchCount; ++s) {
        if (!switches[s]) continue;
        long host = -1;
        for (size_t i = 0; i < kCpuLevelCount; ++i) {
            const CpuLevelInfo& row = kCpuLevels[i];
            if (static_cast<int>(row.allowedBy) != s) continue;
            if (row.hostBit == 0) {
                flags |= row.flag;
                continue;
            }
            if (host < 0) host = env->GetCPUFlags();
            if (host & row.hostBit) flags |= row.flag;
        }
    }
    return flags;
}

namespace {

// Sample values are read at the clip's depth: plane-mode fills in its range, the defaults of
// sample parameters scaled to it.
ParamValue convert(const AVSValue& arg, const ParamSpec& spec, int32_t bits) {
    const ParamValue& def = spec.defaultValue;
    if (!arg.Defined()) {
        ParamValue v = def;
        v.given = false;
        if (spec.sample) v.intValue = scaleSampleDefault(v.intValue, bits);
        return v;
    }
    ParamValue v;
    switch (def.type) {
        case ParamType::Int: v = ParamValue::ofInt(arg.AsInt()); break;
        case ParamType::Float: v = ParamValue::ofFloat(arg.AsFloat()); break;
        case ParamType::String: v = ParamValue::ofString(arg.AsString("")); break;
        case ParamType::Bool: v = ParamValue::ofBool(arg.AsBool()); break;
        case ParamType::Clip: v = ParamValue::ofClip(); break;
        case ParamType::Mode:
            v = arg.IsInt() ? ParamValue::ofMode(PlaneMode::fromScript(arg.AsInt(), bits)) : def;
            break;
        default: return ParamValue{};
    }
    v.given = true;
    return v;
}

}  // namespace

ParamValues parseArguments(const AVSValue& args, const Signature& signature, IScriptEnvironment* env) {
    ParamValues out;
    const int n = static_cast<int>(signature.size());
    const int k = n - kCommonParamCount;
    auto argAt = [&](int i) -> const AVSValue& {
        return (args.IsArray() && args.ArraySize() > i) ? args[i] : args;
    };
    const AVSValue& leading = (args.IsArray() && args.ArraySize() >= 1) ? args[0] : args;
    // A run of clips ("c+") arrives as an array; its first clip sets the format.
    const AVSValue& first = leading.IsArray() && leading.ArraySize() >= 1 ? leading[0] : leading;
    if (!first.IsClip() || !first.AsClip()) {
        debugLog(0, "First parameter must be a clip\n");
    } else {
        const VideoInfo& vi = first.AsClip()->GetVideoInfo();
        out.clipWidth = vi.width;
        out.clipHeight = vi.height;
        out.clipFormat = vi.format;
        // A format of no known depth is refused before any frame is made; until then it counts as 8 bits.
        const int bits = bitsPerSample(vi.format);
        out.bits = bits >= kMinSampleBits && bits <= kMaxSampleBits ? bits : 8;
    }

    ParamValue* placeFields[7] = {&out.Y, &out.U, &out.V, &out.offX, &out.offY, &out.w, &out.h};
    bool switches[kCpuSwitchCount] = {};
    for (int i = 0; i < n; ++i) {
        ParamValue v = convert(argAt(i), signature[i], out.bits);
        if (i < k) out.values.emplace_back(std::move(v), signature[i].name);
        else if (i < k + 7) *placeFields[i - k] = std::move(v);
        else switches[i - k - 7] = v.boolValue;
    }
    out.cpuFlags = ParamValue::ofInt(computeCpuFlags(switches, env));
    out.cpuFlags.given = true;
    return out;
}

}  // namespace Pellix
