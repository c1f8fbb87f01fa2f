/*
 * Writes a script value as a JSON object on a single line: its type, its value or the clip's
 * properties, then the input files. clipJson() and scalarJson() return bare members without
 * braces, which valueAsJson() encloses together with the input list. String values, paths and file
 * names pass through jsonString(), which replaces bytes that are not valid UTF-8 so that the
 * output stays readable by a JSON parser.
 */
#include "host/script/value_json.h"

#include <cmath>
#include <cstdio>

#include "host/core/stream_metadata.h"
#include "host/core/video_summary.h"

namespace PellixHost {

namespace {

// The length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t utf8Length(const std::string& s, size_t i) {
    // Needs i to be inside the string, since the first byte is read at once.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    // The high bits of the first byte give the length. A continuation byte (0x80 to 0xBF) fits no
    // pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the string is refused before its missing bytes would be
    // read.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // 0xC0 and 0xC1 could only encode characters that fit in one byte: C0 AF would be a second
    // spelling of '/'.
    if (n == 2 && c < 0xC2) return 0;                                   // overlong
    if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;            // overlong
    if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;           // a surrogate
    // Four bytes must encode U+10000 to U+10FFFF: F0 with a second byte below 0x90 is too small,
    // F4 with one from 0x90 up too large.
    if (n == 4 && (c > 0xF4 || (c == 0xF0 && byte(i + 1) < 0x90) || (c == 0xF4 && byte(i + 1) >= 0x90))) return 0;
    return n;
}

// Kept as a pair because the quotient may not be exact: 30000 over 1001 is written [30000, 1001].
// A zero on either side means null.
std::string ratio(unsigned numerator, unsigned denominator) {
    if (!numerator || !denominator) return "null";
    return "[" + std::to_string(numerator) + ", " + std::to_string(denominator) + "]";
}

// The names come with their JSON quotes, so the result goes into the output as it is and not
// through jsonString().
const char* rangeName(ColorRange range) {
    switch (range) {
        case ColorRange::Limited: return "\"limited\"";
        case ColorRange::Full: return "\"full\"";
        case ColorRange::Unknown: break;
    }
    return "null";
}

std::string clipJson(const VideoInfo& vi) {
    const PlanarLayout layout = planarLayout(vi.format);
    std::string s = "\"type\": \"clip\", \"width\": " + std::to_string(vi.width) +
                    ", \"height\": " + std::to_string(vi.height) + ", \"format\": " +
                    jsonString(pixelTypeName(vi.format)) + ", \"sampling\": " + jsonString(layout.sampling) +
                    ", \"bits\": " + std::to_string(vi.BitsPerComponent()) + ", \"frames\": " +
                    (vi.numFrames >= kStreamLength ? std::string("null") : std::to_string(vi.numFrames)) +
                    ", \"fps\": " + ratio(vi.fpsNumerator, vi.fpsDenominator) +
                    ", \"aspect\": " + ratio(vi.aspectNumerator, vi.aspectDenominator) +
                    ", \"fieldOrder\": " + jsonString(fieldOrderName(vi.fieldOrder)) +
                    ", \"range\": " + rangeName(vi.range);
    // The colour tags by FFmpeg's names, null where unspecified.
    const ColourTags colour = colourOf(vi);
    for (ColourList list : kColourLists) {
        // Three outcomes: null when unspecified, the name when the code has one, and otherwise the
        // bare number, so that an unnamed code is not lost.
        const int code = colour.code(list);
        const char* name = colourName(list, code);
        s += ", \"" + std::string(colourListName(list)) + "\": " +
             (code == kUnspecifiedColour ? std::string("null") : name ? jsonString(name) : std::to_string(code));
    }
    s += ", \"chromaSiting\": " +
         (vi.siting == ChromaSiting::Unspecified ? std::string("null") : jsonString(sitingName(vi.siting)));
    // The file whose audio goes with the frames into an encoded output of the whole clip.
    const AudioCarriage audio = audioOf(vi);
    // The source is only followed when carried() is true.
    s += ", \"audio\": " + (audio.carried() ? jsonString(audio.source->path) : std::string("null"));
    return s;
}

// An undefined value, or any kind not listed, gets a null type and no value member.
std::string scalarJson(const AVSValue& v) {
    switch (v.kind()) {
        case AVSValue::Kind::Int: return "\"type\": \"int\", \"value\": " + std::to_string(v.AsInt());
        case AVSValue::Kind::Bool: return std::string("\"type\": \"bool\", \"value\": ") + (v.AsBool() ? "true" : "false");
        case AVSValue::Kind::String: return "\"type\": \"string\", \"value\": " + jsonString(v.AsString(""));
        case AVSValue::Kind::Float: {
            // JSON has no infinities or NaN.
            if (!std::isfinite(v.AsFloat())) return "\"type\": \"float\", \"value\": null";
            char buffer[64];
            // Seventeen significant digits let a reader recover the exact double. A whole number
            // prints without a point, 2.0 as 2, so the type member is what tells it from an int.
            std::snprintf(buffer, sizeof buffer, "%.17g", v.AsFloat());
            return std::string("\"type\": \"float\", \"value\": ") + buffer;
        }
        default: return "\"type\": null";
    }
}

}  // namespace

// Takes one whole UTF-8 sequence per turn, so a character of several bytes is copied intact and
// not tested byte by byte.
std::string jsonString(const std::string& text) {
    std::string s = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8Length(text, i);
        if (n == 0) {
            // Skips only the one bad byte, so what follows gets its own chance: C3 41 gives the
            // replacement character and then A.
            s += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            s += buffer;
        } else {
            s.append(text, i, n);
        }
        i += n;
    }
    return s + "\"";
}

// Inputs keep the order they are given in, and an empty list is still written, as [], so the
// member is present for each kind of value.
std::string valueAsJson(const AVSValue& v, const std::vector<std::pair<FileIdentity, std::string>>& inputs) {
    std::string s = "{" + (v.IsClip() ? clipJson(v.AsClip()->GetVideoInfo()) : scalarJson(v)) + ", \"inputs\": [";
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto& [identity, name] = inputs[i];
        s += (i ? ", " : "") + std::string("{\"name\": ") + jsonString(name) +
             ", \"device\": " + std::to_string(identity.device) + ", \"inode\": " + std::to_string(identity.inode) + "}";
    }
    return s + "]}";
}

}  // namespace PellixHost
