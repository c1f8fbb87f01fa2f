#include "host/io/y4m_format.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/core/host_error.h"
#include "host/core/notices.h"
#include "host/core/sources.h"

namespace PellixHost {

namespace {

// The colour-space tags read and written: the 4:2:0 ones also carry the chroma siting, which
// only 4:2:0 tells apart. A stream without a C tag is 4:2:0, or what its XYSCSS tag says.
struct ChromaTag {
    const char* tag;
    ColorFormat format;
    ChromaSiting siting;
};
const ChromaTag kChromaTags[] = {
    {"420jpeg", ColorFormat::YV12, ChromaSiting::C420jpeg},
    {"420paldv", ColorFormat::YV12, ChromaSiting::C420paldv},
    {"420mpeg2", ColorFormat::YV12, ChromaSiting::C420mpeg2},
    {"420", ColorFormat::YV12, ChromaSiting::C420},
    {"422", ColorFormat::YV16, ChromaSiting::Unspecified},
    {"444", ColorFormat::YV24, ChromaSiting::Unspecified},
    {"411", ColorFormat::YV411, ChromaSiting::Unspecified},
    {"mono", ColorFormat::Y8, ChromaSiting::Unspecified},
};

// Deeper samples: the layout's prefix and the depth, as FFmpeg writes them (C420p10, C444p16,
// Cmono12). The deep tags carry no siting.
struct DeepTag {
    const char* prefix;
    ColorFormat layout;
};
const DeepTag kDeepTags[] = {
    {"420p", ColorFormat::YV12}, {"422p", ColorFormat::YV16}, {"444p", ColorFormat::YV24},
    {"411p", ColorFormat::YV411}, {"mono", ColorFormat::Y8},
};

struct ColourSpace {
    ColorFormat format = ColorFormat::Unknown;
    ChromaSiting siting = ChromaSiting::Unspecified;
    int deeperThanTaken = 0;  // the depth of a deep tag beyond 16 bits, for the message
};

// What a C tag's value (or an XYSCSS value in lower case) names; Unknown when nothing.
ColourSpace parseColourSpace(const std::string& value) {
    ColourSpace c;
    for (const ChromaTag& t : kChromaTags)
        if (value == t.tag) {
            c.format = t.format;
            c.siting = t.siting;
            return c;
        }
    for (const DeepTag& t : kDeepTags) {
        const size_t n = std::strlen(t.prefix);
        if (value.size() <= n || value.size() > n + 2 || value.compare(0, n, t.prefix) != 0) continue;
        int bits = 0;
        for (size_t i = n; i < value.size(); ++i) {
            if (value[i] < '0' || value[i] > '9') return c;
            bits = bits * 10 + (value[i] - '0');
        }
        if (value[n] == '0') return c;
        if (bits > kMaxSampleBits) c.deeperThanTaken = bits;
        else if (bits > 8) c.format = withBits(t.layout, bits);
        return c;
    }
    return c;
}

std::string supportedColourTags() {
    std::string list;
    for (const ChromaTag& t : kChromaTags) list += std::string("C") + t.tag + ", ";
    list += "or no C tag for 4:2:0, at 8 bits; ";
    for (const DeepTag& t : kDeepTags)
        list += std::string(t.layout == ColorFormat::Y8 ? "or " : "") + "C" + t.prefix +
                (t.layout == ColorFormat::Y8 ? "" : ", ");
    return list + " with a depth of 9 to 16 bits (C420p10, C444p16, Cmono12)";
}

// The tag written for vi: the format's, and for 8-bit 4:2:0 the siting's (none when unspecified).
std::string colourTag(const VideoInfo& vi) {
    if (vi.BitsPerComponent() > 8) {
        for (const DeepTag& t : kDeepTags)
            if (t.layout == baseFormat(vi.format)) return t.prefix + std::to_string(vi.BitsPerComponent());
        return "";
    }
    for (const ChromaTag& t : kChromaTags)
        if (t.format == vi.format && (vi.format != ColorFormat::YV12 || t.siting == vi.siting)) return t.tag;
    return "";
}

// XYSCSS, the subsampling tag FFmpeg writes beside the C tag: the C tag's value in capitals
// (XYSCSS=420JPEG, XYSCSS=422P10). FFmpeg writes none for grey.
constexpr const char* kSubsamplingTag = "XYSCSS=";

bool isSubsamplingTag(const std::string& field) {
    return field.compare(0, std::strlen(kSubsamplingTag), kSubsamplingTag) == 0;
}

// The colour tags beside XCOLORRANGE, short for the header's sake (FFmpeg's reader takes 95
// characters): XCOLOR=BT709 when matrix, primaries and transfer share FFmpeg's name, else their
// code points (XCOLOR=9,9,16, 2 for unspecified); XCHROMALOC=TOPLEFT for a siting the C tag
// cannot name (deep 4:2:0, 4:2:2, 4:1:1, and top or bottom sitings).
constexpr const char* kColourTag = "XCOLOR=";
constexpr const char* kSitingTag = "XCHROMALOC=";
constexpr size_t kFfmpegHeaderLine = 95;

bool startsWith(const std::string& field, const char* prefix) {
    return field.compare(0, std::strlen(prefix), prefix) == 0;
}

// A code point of the list by its number or its name, unspecified for nothing; -1 when the list
// has no such.
int colourPart(ColourList list, const std::string& part) {
    if (part.empty()) return kUnspecifiedColour;
    if (part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
        return colourCode(list, part);
    const int code = std::atoi(part.c_str());
    return colourName(list, code) ? code : -1;
}

// Reads an XCOLOR value into tags; false when it names something that is not a code point.
bool parseColourValue(const std::string& value, ColourTags& tags) {
    ColourTags read;
    const bool one = value.find(',') == std::string::npos;
    size_t from = 0;
    for (ColourList list : kColourLists) {
        const size_t comma = one ? std::string::npos : value.find(',', from);
        const bool last = list == ColourList::Transfer;
        if (!one && last != (comma == std::string::npos)) return false;
        const std::string part = one ? value : value.substr(from, last ? std::string::npos : comma - from);
        read.code(list) = colourPart(list, part);
        if (read.code(list) < 0) return false;
        from = comma + 1;
    }
    tags = read;
    return true;
}

// The XCOLOR value of tags, "" when none is specified.
std::string colourValue(const ColourTags& tags) {
    if (!tags.any()) return "";
    const char* name = colourName(ColourList::Matrix, tags.matrix);
    if (name && tags.matrix == tags.primaries && tags.primaries == tags.transfer &&
        std::strcmp(name, colourName(ColourList::Transfer, tags.transfer)) == 0)
        return name;
    return std::to_string(tags.matrix) + "," + std::to_string(tags.primaries) + "," + std::to_string(tags.transfer);
}

std::string upperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A whole decimal number, nothing else; -1 when malformed. Values past the range of any field are
// held at kHuge, so that they are called out of range rather than malformed.
constexpr long long kHuge = 1LL << 40;
long long parseCount(const std::string& s) {
    if (s.empty()) return -1;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = std::min(v * 10 + (c - '0'), kHuge);
    }
    return v;
}

// The largest numerator or denominator of a rate or an aspect: what FFmpeg's rationals and the
// encoders take.
constexpr long long kMaxRatioTerm = 2147483647;

// 1: a ratio of two counts, 0: malformed, -1: a term above kMaxRatioTerm.
int parseRatio(const std::string& s, unsigned& num, unsigned& den) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return 0;
    const long long n = parseCount(s.substr(0, colon)), d = parseCount(s.substr(colon + 1));
    if (n < 0 || d < 0) return 0;
    if (n > kMaxRatioTerm || d > kMaxRatioTerm) return -1;
    num = static_cast<unsigned>(n);
    den = static_cast<unsigned>(d);
    return 1;
}

// A piece of untrusted text shown in a message.
std::string quoted(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 24)) out += (c >= 32 && c < 127) ? c : '?';
    if (s.size() > 24) out += "...";
    return "'" + out + "'";
}

}  // namespace

VideoInfo parseY4MHeader(const std::string& line, const std::string& what, std::vector<std::string>* otherTags,
                         ColourTags* colourTags) {
    if (line.compare(0, 9, "YUV4MPEG2") != 0 || (line.size() > 9 && line[9] != ' '))
        throw HostError(what + ": not a YUV4MPEG2 stream (it does not start with \"YUV4MPEG2 \")");
    VideoInfo vi;
    long long width = -1, height = -1;
    const std::string sizeRange = std::to_string(kMinFrameSide) + " to " + std::to_string(kMaxFrameSide);
    const std::string termRange = "1 to " + std::to_string(kMaxRatioTerm);
    // The C tag says the format; without one, XYSCSS does (as FFmpeg reads it), else 4:2:0.
    ColourSpace colour, subsampling;
    std::string colourField, subsamplingField, sitingField;
    ChromaSiting siting = ChromaSiting::Unspecified;
    size_t i = 9;
    while (i < line.size()) {
        if (line[i] == ' ') { ++i; continue; }
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        const std::string field = line.substr(i, j - i);
        const std::string value = field.substr(1);
        i = j;
        switch (field[0]) {
            case 'W':
            case 'H': {
                long long& side = field[0] == 'W' ? width : height;
                const char* name = field[0] == 'W' ? "width" : "height";
                side = parseCount(value);
                if (side < 0) throw HostError(what + ": malformed " + name + " " + quoted(field) + " in the stream header");
                if (side < kMinFrameSide || side > kMaxFrameSide)
                    throw HostError(what + ": the " + name + " " + quoted(field) + " is out of range (" + sizeRange + ")");
                break;
            }
            case 'F': {
                // F0:0 is the format's "rate unknown", passed on as it is; any other zero is an error.
                const int parsed = parseRatio(value, vi.fpsNumerator, vi.fpsDenominator);
                const bool unknown = parsed > 0 && vi.fpsNumerator == 0 && vi.fpsDenominator == 0;
                if (parsed < 0 || (parsed > 0 && !unknown && (vi.fpsNumerator == 0 || vi.fpsDenominator == 0)))
                    throw HostError(what + ": the frame rate " + quoted(field) + " is out of range (" + termRange +
                                    " for each of its two numbers, or F0:0 for an unknown rate)");
                if (parsed == 0)
                    throw HostError(what + ": malformed frame rate " + quoted(field) +
                                    " (expected F<num>:<den>, or F0:0 for an unknown rate)");
                break;
            }
            case 'A': {
                const int parsed = parseRatio(value, vi.aspectNumerator, vi.aspectDenominator);
                if (parsed < 0)
                    throw HostError(what + ": the pixel aspect " + quoted(field) + " is out of range (0 to " +
                                    std::to_string(kMaxRatioTerm) + " for each of its two numbers)");
                if (parsed == 0)
                    throw HostError(what + ": malformed pixel aspect " + quoted(field) + " (expected A<num>:<den>)");
                break;
            }
            case 'I': {
                static const std::pair<const char*, FieldOrder> kOrders[] = {
                    {"p", FieldOrder::Progressive}, {"t", FieldOrder::TopFirst}, {"b", FieldOrder::BottomFirst},
                    {"m", FieldOrder::Mixed}, {"?", FieldOrder::Unknown}};
                bool known = false;
                for (const auto& [tag, order] : kOrders)
                    if (value == tag) { vi.fieldOrder = order; known = true; }
                if (!known)
                    throw HostError(what + ": malformed interlacing " + quoted(field) + " (expected Ip, It, Ib, Im or I?)");
                break;
            }
            case 'C': {
                colour = parseColourSpace(value);
                if (colour.format == ColorFormat::Unknown)
                    throw HostError(what + ": unsupported colour space " + quoted(field) +
                                    (colour.deeperThanTaken ? " (samples deeper than 16 bits)" : "") +
                                    "; supported: " + supportedColourTags());
                colourField = field;
                break;
            }
            case 'X': {
                // The colour range has a field of its own; every other X tag rides along.
                static const std::pair<const char*, ColorRange> kRanges[] = {{"XCOLORRANGE=FULL", ColorRange::Full},
                                                                              {"XCOLORRANGE=LIMITED", ColorRange::Limited}};
                bool range = false;
                for (const auto& [tag, r] : kRanges)
                    if (field == tag) {
                        vi.range = r;
                        range = true;
                    }
                if (isSubsamplingTag(field)) {
                    subsampling = parseColourSpace(lowerCase(field.substr(std::strlen(kSubsamplingTag))));
                    subsamplingField = field;
                }
                // The colour tags have fields of their own too; a name we do not know rides along.
                bool known = range;
                if (startsWith(field, kColourTag)) {
                    ColourTags read;
                    known = parseColourValue(lowerCase(field.substr(std::strlen(kColourTag))), read);
                    if (known && colourTags) *colourTags = read;
                    if (!known)
                        notice(what + ": " + quoted(field) + " is not matrix, primaries and transfer known here "
                               "(XCOLOR=BT709, or their code points: XCOLOR=9,9,16); the tag is passed on as it is");
                }
                if (startsWith(field, kSitingTag)) {
                    known = sitingByName(field.substr(std::strlen(kSitingTag)), siting);
                    if (known) sitingField = field;
                    else
                        notice(what + ": " + quoted(field) + " names no chroma siting known here (left, center, "
                               "topleft, top, bottomleft, bottom); the tag is passed on as it is");
                }
                if (!known && otherTags) otherTags->push_back(field);
                break;
            }
            default:
                break;  // tags of later versions carry nothing we need
        }
    }
    if (colourField.empty() && !subsamplingField.empty()) {
        if (subsampling.format == ColorFormat::Unknown)
            throw HostError(what + ": unsupported colour space " + quoted(subsamplingField) +
                            (subsampling.deeperThanTaken ? " (samples deeper than 16 bits)" : "") +
                            "; supported: " + supportedColourTags());
        colour = subsampling;
    } else if (subsampling.format != ColorFormat::Unknown && subsampling.format != colour.format) {
        // Two tags that disagree on the size of the samples leave the picture data ambiguous.
        throw HostError(what + ": the stream header's " + (colourField.empty() ? "C420 (no C tag)" : colourField) +
                        " and " + subsamplingField + " name different formats");
    }
    if (colour.format != ColorFormat::Unknown) {
        vi.format = colour.format;
        vi.siting = colour.siting;
    }
    // XCHROMALOC says what the C tag cannot; the two naming different sitings leave it unknown
    // which one the stream has. Formats without subsampled chroma have no siting.
    if (!sitingField.empty() && vi.siting != ChromaSiting::Unspecified &&
        canonicalSiting(vi.siting) != canonicalSiting(siting))
        throw HostError(what + ": the stream header's " + colourField + " and " + sitingField +
                        " name different chroma sitings");
    if (!sitingField.empty()) vi.siting = siting;
    if (planarLayout(vi.format).planes == 1 || baseFormat(vi.format) == ColorFormat::YV24)
        vi.siting = ChromaSiting::Unspecified;
    if (vi.BitsPerComponent() > 8 && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        throw HostError(what + ": deep samples are little-endian in YUV4MPEG2, and this host holds them in its own "
                        "big-endian order, which it does not convert");
    if (width < 0) throw HostError(what + ": the stream header gives no width (W)");
    if (height < 0) throw HostError(what + ": the stream header gives no height (H)");
    checkFrameSize(what.c_str(), width, height, vi.format);
    vi.width = static_cast<int>(width);
    vi.height = static_cast<int>(height);
    return vi;
}

std::string formatY4MHeader(const VideoInfo& vi, const std::vector<std::string>& otherTags, const ColourTags& colour,
                            std::string* omitted) {
    static const char kOrderTags[] = {'p', 't', 'b', 'm', '?'};
    const int order = static_cast<int>(vi.fieldOrder);
    std::string h = "YUV4MPEG2 W" + std::to_string(vi.width) + " H" + std::to_string(vi.height) + " F" +
                    std::to_string(vi.fpsNumerator) + ":" + std::to_string(vi.fpsDenominator) + " I" +
                    kOrderTags[order >= 0 && order < 5 ? order : 4] + " A" + std::to_string(vi.aspectNumerator) + ":" +
                    std::to_string(vi.aspectDenominator);
    // A source's XYSCSS is written again for the clip's format (which a filter may have changed),
    // beside the C tag; deep formats other than grey always get one, as FFmpeg writes them.
    // The source's own text is kept while it still names the clip's format.
    const std::string tag = colourTag(vi);
    std::string subsampling;
    if (vi.BitsPerComponent() > 8 && baseFormat(vi.format) != ColorFormat::Y8)
        subsampling = kSubsamplingTag + upperCase(tag);
    for (const std::string& other : otherTags)
        if (isSubsamplingTag(other)) {
            const bool same = parseColourSpace(lowerCase(other.substr(std::strlen(kSubsamplingTag)))).format == vi.format;
            subsampling = same ? other : kSubsamplingTag + upperCase(tag);
        }
    if (!tag.empty()) h += " C" + tag;
    const std::string range = vi.range == ColorRange::Unknown ? ""
                              : vi.range == ColorRange::Full  ? " XCOLORRANGE=FULL"
                                                              : " XCOLORRANGE=LIMITED";
    // The siting goes in the C tag where one names it (8-bit 4:2:0: left, center, top-left).
    const bool subsampled = planarLayout(vi.format).planes == 3 && baseFormat(vi.format) != ColorFormat::YV24;
    const bool sitingTag = subsampled && vi.siting != ChromaSiting::Unspecified &&
                           !(vi.format == ColorFormat::YV12 && !tag.empty());
    const std::string colourText = colourValue(colour);
    std::string siting = sitingTag ? std::string(" ") + kSitingTag + upperCase(sitingName(vi.siting)) : "";
    std::string colours = colourText.empty() ? "" : std::string(" ") + kColourTag + upperCase(colourText);
    // A source's tag of ours that we could not read is passed on, unless the clip has its own now.
    std::string others;
    for (const std::string& other : otherTags) {
        const bool replaced = isSubsamplingTag(other) || (sitingTag && startsWith(other, kSitingTag)) ||
                              (!colourText.empty() && startsWith(other, kColourTag));
        if (!replaced) others += " " + other;
    }
    std::string xyscss = tag.empty() || subsampling.empty() ? "" : " " + subsampling;
    // FFmpeg's reader takes a header of 95 characters at most, and reads neither of our tags.
    // Where they would make it longer, an XYSCSS beside the C tag goes first (it says what the C
    // tag says), then the siting, then the colour tags, and the user hears of those two.
    auto length = [&] { return h.size() + xyscss.size() + range.size() + siting.size() + colours.size() + others.size(); };
    if (h.size() + range.size() + others.size() <= kFfmpegHeaderLine) {
        if (length() > kFfmpegHeaderLine && (!siting.empty() || !colours.empty())) xyscss.clear();
        for (std::string* ours : {&siting, &colours}) {
            if (length() <= kFfmpegHeaderLine || ours->empty()) continue;
            if (omitted) *omitted += (omitted->empty() ? "" : " and ") + ours->substr(1);
            ours->clear();
        }
    }
    h += xyscss + range + siting + colours + others;
    return h + "\n";
}

size_t y4mFrameBytes(const VideoInfo& vi) { return packedFrameBytes(vi); }

bool ffmpegReadsY4MFormat(ColorFormat format) {
    const int bits = bitsPerSample(format);
    if (bits == 8) return true;
    const bool even = bits % 2 == 0 || bits == 9;
    switch (baseFormat(format)) {
        case ColorFormat::YV12:
        case ColorFormat::YV16:
        case ColorFormat::YV24: return even;
        case ColorFormat::Y8: return even && bits != 14;
        default: return false;
    }
}

std::string checkFrameHeader(const std::string& line, const std::string& what, int n) {
    if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' '))
        throw HostError(what + ": frame " + std::to_string(n) + " does not start with a FRAME header (found " +
                        quoted(line) + ")");
    const size_t start = line.find_first_not_of(' ', 5);
    return start == std::string::npos ? std::string() : line.substr(start);
}

std::string truncatedMessage(const std::string& what, int n, size_t got, size_t want) {
    return what + ": frame " + std::to_string(n) + " is truncated: the input ends after " + std::to_string(got) +
           " of its " + std::to_string(want) + " bytes";
}

}  // namespace PellixHost
