/*
 * Builds parameter entries with their defaults, turns script numbers into plane modes, and renders
 * a list of entries as the host's type string. A filter's signature is put together from the small
 * builders, closed by appendCommonParams, and rendered by renderSignature in that same order.
 */
#include "framework/params.h"

#include "framework/debug_log.h"

namespace Pellix {

PlaneMode PlaneMode::fromScript(int32_t v, int32_t bits) {
    switch (v) {
        case 1: return of(Leave);
        case 2: return of(CopyFirst);
        case 3: return of(Process);
        case 4: return of(CopySecond);
        default: {
            // (-v) mod 2^bits, computed without overflowing on the smallest int.
            const uint32_t negated = 0u - static_cast<uint32_t>(v);
            // At 8 bits, -128 fills with 128, 0 with 0 and 5 with 251, while -300 wraps to 44.
            // bits must stay below 32 for the shift.
            return PlaneMode{Fill, static_cast<int32_t>(negated & ((1u << bits) - 1))};
        }
    }
}

ParamValue ParamValue::ofInt(int32_t v) { ParamValue p; p.type = ParamType::Int; p.intValue = v; return p; }
ParamValue ParamValue::ofFloat(double v) { ParamValue p; p.type = ParamType::Float; p.floatValue = v; return p; }
ParamValue ParamValue::ofString(std::string v) { ParamValue p; p.type = ParamType::String; p.text = std::move(v); return p; }
ParamValue ParamValue::ofBool(bool v) { ParamValue p; p.type = ParamType::Bool; p.boolValue = v; return p; }
ParamValue ParamValue::ofClip() { ParamValue p; p.type = ParamType::Clip; return p; }
ParamValue ParamValue::ofMode(PlaneMode m) { ParamValue p; p.type = ParamType::Mode; p.mode = m; return p; }

ParamSpec clipParam() { return {ParamValue::ofClip(), ""}; }
ParamSpec clipsParam() { return {ParamValue::ofClip(), "", true}; }
ParamSpec intParam(const char* name, int32_t def) { return {ParamValue::ofInt(def), name}; }
ParamSpec sampleParam(const char* name, int32_t def8) { return {ParamValue::ofInt(def8), name, false, true}; }

int32_t scaleSampleDefault(int32_t v, int32_t bits) {
    if (bits <= 8) return v;
    // Multiplying alone would miss the top of the range: at 10 bits 255 would become 1020, not
    // 1023. An ordinary value such as 16 becomes 64 below.
    if (v == 255) return static_cast<int32_t>((1u << bits) - 1);
    if (v == 256) return static_cast<int32_t>(1u << bits);
    if (v == 128) return static_cast<int32_t>(1u << (bits - 1));
    return static_cast<int32_t>(static_cast<int64_t>(v) * (int64_t(1) << (bits - 8)));
}
ParamSpec floatParam(const char* name, double def) { return {ParamValue::ofFloat(def), name}; }
ParamSpec stringParam(const char* name, const char* def) { return {ParamValue::ofString(def), name}; }
ParamSpec boolParam(const char* name, bool def) { return {ParamValue::ofBool(def), name}; }

void appendCommonParams(Signature& s, PlaneMode::Code chromaDefault) {
    s.push_back({ParamValue::ofMode(PlaneMode::of(PlaneMode::Process)), "Y"});
    s.push_back({ParamValue::ofMode(PlaneMode::of(chromaDefault)), "U"});
    s.push_back({ParamValue::ofMode(PlaneMode::of(chromaDefault)), "V"});
    s.push_back(intParam("offX", 0));
    s.push_back(intParam("offY", 0));
    // A negative size stands for the full clip extent, cut to what the offset leaves (see
    // resolveArea).
    s.push_back(intParam("w", -1));
    s.push_back(intParam("h", -1));
    s.push_back(boolParam("mmx", true));
    s.push_back(boolParam("isse", true));
    s.push_back(boolParam("sse2", true));
    s.push_back(boolParam("sse3", false));
    s.push_back(boolParam("d3now", true));
    s.push_back(boolParam("d3now2", true));
}

std::string renderParam(const ParamSpec& spec) {
    // Indexed by ParamType, so the order must follow the enum; Mode, the last letter, is passed as
    // an int. None lies past the end and is turned away below.
    static const char kLetters[] = {'i', 'f', 's', 'b', 'c', 'i'};
    const auto code = static_cast<int32_t>(spec.defaultValue.type);
    if (code < 0 || code > 5) {
        debugLog(0, "unvalid parameter type : %i", code);
        return {};
    }
    std::string piece;
    // Brackets mark a named, optional parameter: an int named offX gives "[offX]i", an unnamed run
    // of clips "c+".
    if (!spec.name.empty()) piece = "[" + spec.name + "]";
    piece += kLetters[code];
    if (spec.oneOrMore) piece += '+';
    return piece;
}

std::string renderSignature(const Signature& signature) {
    std::string out;
    for (const ParamSpec& spec : signature) out += renderParam(spec);
    return out;
}

}  // namespace Pellix
