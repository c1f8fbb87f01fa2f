// A filter's script parameters: an ordered list of named, typed entries with defaults. The same
// list is rendered into the host's parameter-type string at registration and drives argument
// parsing at every creation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pellix {

enum class ParamType : int32_t { Int = 0, Float = 1, String = 2, Bool = 3, Clip = 4, Mode = 5, None = 6 };

// What happens to one plane of the output frame.
struct PlaneMode {
    enum Code : int32_t { Leave = 0, Fill = 1, CopyFirst = 2, Process = 3, CopySecond = 4 };
    int32_t code = Leave;
    int32_t fill = 255;

    // Script value of Y, U or V: 1 leave, 2 copy first, 3 process, 4 copy second, anything else
    // fills with (-v) modulo 2^bits, a sample of the clip's range (-v modulo 256 at 8 bits).
    static PlaneMode fromScript(int32_t v, int32_t bits = 8);
    static PlaneMode of(Code c) { return PlaneMode{c, 255}; }
    bool operator==(const PlaneMode& o) const { return code == o.code && fill == o.fill; }
};

struct ParamValue {
    ParamType type = ParamType::None;
    bool given = false;
    int32_t intValue = 0;
    std::string text;
    bool boolValue = false;
    double floatValue = 0.0;
    PlaneMode mode;

    static ParamValue ofInt(int32_t v);
    static ParamValue ofFloat(double v);
    static ParamValue ofString(std::string v);
    static ParamValue ofBool(bool v);
    static ParamValue ofClip();
    static ParamValue ofMode(PlaneMode m);
};

struct ParamSpec {
    ParamValue defaultValue;  // its type is the parameter's type
    std::string name;         // empty: a required positional parameter
    bool oneOrMore = false;   // a run of values of the type ("c+"), which the host passes as an array
    // An int that is a sample value: given, it is read in the clip's range; its default is the
    // 8-bit one, scaled to the clip's depth by scaleSampleDefault.
    bool sample = false;
};

// An 8-bit sample default at `bits` bits: 255 becomes the largest sample 2^bits - 1, 256 becomes
// 2^bits, 128 becomes 2^(bits-1), and any other v becomes v * 2^(bits-8); at 8 bits v itself.
int32_t scaleSampleDefault(int32_t v, int32_t bits);

using Signature = std::vector<ParamSpec>;

// Builders for signature entries.
ParamSpec clipParam();
// One or more clips in a row, the first of them required.
ParamSpec clipsParam();
ParamSpec intParam(const char* name, int32_t def);
ParamSpec sampleParam(const char* name, int32_t def8);
ParamSpec floatParam(const char* name, double def);
ParamSpec stringParam(const char* name, const char* def);
ParamSpec boolParam(const char* name, bool def);

// The thirteen parameters every filter ends with: Y, U, V, offX, offY, w, h and the six
// processor switches. Only px_merge asks for another chroma default.
inline constexpr int kCommonParamCount = 13;
void appendCommonParams(Signature& signature, PlaneMode::Code chromaDefault = PlaneMode::Leave);

std::string renderParam(const ParamSpec& spec);
std::string renderSignature(const Signature& signature);

}  // namespace Pellix
