/*
 * Translates colour code points and chroma sitings to and from their names by searching small
 * constant tables, and merges the tags of two clips. listOf picks the table for the lookups by
 * code and by name, and describeColour and mergeColour build their text from those lookups. The
 * unspecified code gives way to a known one in a merge and is left out of descriptions. A failed
 * lookup shows in the return value, while clips that disagree lead to a notice and the first
 * clip's tags stay.
 */
#include "host/core/colour_tags.h"

#include <cctype>
#include <iterator>

#include "host/core/notices.h"

namespace PellixHost {

namespace {

// The code is stored beside the name, not taken from the position, because the lists have gaps:
// none has a 3, and kPrimaries jumps from 12 to 22.
struct Named {
    int code;
    const char* name;
};

// FFmpeg's names (av_color_space_name and its twins); the reserved code points have none.
const Named kMatrices[] = {
    {0, "gbr"},        {1, "bt709"},     {2, "unknown"},  {4, "fcc"},
    {5, "bt470bg"},    {6, "smpte170m"}, {7, "smpte240m"}, {8, "ycgco"},
    {9, "bt2020nc"},   {10, "bt2020c"},  {11, "smpte2085"}, {12, "chroma-derived-nc"},
    {13, "chroma-derived-c"}, {14, "ictcp"},
};
const Named kPrimaries[] = {
    {1, "bt709"},     {2, "unknown"},   {4, "bt470m"},   {5, "bt470bg"},  {6, "smpte170m"}, {7, "smpte240m"},
    {8, "film"},      {9, "bt2020"},    {10, "smpte428"}, {11, "smpte431"}, {12, "smpte432"}, {22, "ebu3213"},
};
// A code means nothing without its list: 9 is "log100" here, "bt2020" in kPrimaries and "bt2020nc"
// in kMatrices.
const Named kTransfers[] = {
    {1, "bt709"},         {2, "unknown"},    {4, "bt470m"},       {5, "bt470bg"},     {6, "smpte170m"},
    {7, "smpte240m"},     {8, "linear"},     {9, "log100"},       {10, "log316"},     {11, "iec61966-2-4"},
    {12, "bt1361e"},      {13, "iec61966-2-1"}, {14, "bt2020-10"}, {15, "bt2020-12"}, {16, "smpte2084"},
    {17, "smpte428"},     {18, "arib-std-b67"},
};

// A table as a half-open range, so that one loop can walk tables of different lengths.
struct NamedList {
    const Named* begin;
    const Named* end;
};

// Transfer leaves the switch for the final return, so every path gives a valid range.
NamedList listOf(ColourList list) {
    switch (list) {
        case ColourList::Matrix: return {std::begin(kMatrices), std::end(kMatrices)};
        case ColourList::Primaries: return {std::begin(kPrimaries), std::end(kPrimaries)};
        case ColourList::Transfer: break;
    }
    return {std::begin(kTransfers), std::end(kTransfers)};
}

// Only `a` is lowered, so the names in the tables must be in lower case. The loop stops at the end
// of the shorter text and the last test asks that both have ended: "bt70" against "bt709" stops at
// 4 with '9' left over, and fails. The cast keeps tolower defined for bytes above 127.
bool sameText(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

struct NamedSiting {
    ChromaSiting siting;
    const char* name;
};
// Unspecified has no row, so sitingName falls through to its own word for it and sitingByName does
// not accept that word. C420 has none either; canonicalSiting turns it into Center before the
// search.
const NamedSiting kSitings[] = {
    {ChromaSiting::Left, "left"},   {ChromaSiting::Center, "center"},         {ChromaSiting::TopLeft, "topleft"},
    {ChromaSiting::Top, "top"},     {ChromaSiting::BottomLeft, "bottomleft"}, {ChromaSiting::Bottom, "bottom"},
};

}  // namespace

// The name is a string literal from the table, so the caller may keep the pointer and must not
// free it.
const char* colourName(ColourList list, int code) {
    const NamedList l = listOf(list);
    for (const Named* n = l.begin; n != l.end; ++n)
        if (n->code == code) return n->name;
    return nullptr;
}

// "BT709" gives 1. "unknown" is a name like the others here and gives 2, not -1.
int colourCode(ColourList list, const std::string& name) {
    const NamedList l = listOf(list);
    for (const Named* n = l.begin; n != l.end; ++n)
        if (sameText(name, n->name)) return n->code;
    return -1;
}

// Leaves out "unknown", although colourCode takes it.
std::string colourNames(ColourList list) {
    const NamedList l = listOf(list);
    std::string text;
    for (const Named* n = l.begin; n != l.end; ++n)
        if (n->code != kUnspecifiedColour) text += (text.empty() ? "" : ", ") + std::string(n->name);
    return text;
}

const char* colourListName(ColourList list) {
    switch (list) {
        case ColourList::Matrix: return "matrix";
        case ColourList::Primaries: return "primaries";
        case ColourList::Transfer: break;
    }
    return "transfer";
}

namespace {

// A code point's name, or its number when the list has no name for it.
std::string codeText(ColourList list, int code) {
    const char* name = colourName(list, code);
    return name ? name : std::to_string(code);
}

}  // namespace

// Codes 1, 1, 1 give "bt709"; 9, 9, 16 give "matrix bt2020nc, primaries bt2020, transfer
// smpte2084", since names are compared, not codes.
std::string describeColour(const ColourTags& tags) {
    std::string text, common;
    bool same = true;
    for (ColourList list : kColourLists) {
        const int code = tags.code(list);
        const std::string shown = codeText(list, code);
        if (common.empty()) common = shown;
        // Has to run before the continue below: one unspecified tag rules out the short form, so
        // 1, 2, 1 gives "matrix bt709, transfer bt709".
        same = same && code != kUnspecifiedColour && shown == common;
        if (code == kUnspecifiedColour) continue;
        text += (text.empty() ? "" : ", ") + std::string(colourListName(list)) + " " + shown;
    }
    return same ? common : text;
}

// Green's weight follows from the two: for bt709 it is 1 - 0.2126 - 0.0722 = 0.7152.
MatrixWeights matrixWeights(int matrix) {
    switch (matrix) {
        case 1: return {0.2126, 0.0722};  // bt709
        case 4: return {0.30, 0.11};      // fcc
        case 7: return {0.212, 0.087};    // smpte240m
        case 9:
        case 10: return {0.2627, 0.0593};  // bt2020nc, bt2020c
        default: break;
    }
    return {0.299, 0.114};  // bt470bg, smpte170m: BT.601
}

const char* sitingName(ChromaSiting siting) {
    const ChromaSiting c = canonicalSiting(siting);
    for (const NamedSiting& s : kSitings)
        if (s.siting == c) return s.name;
    return "unspecified";
}

// `siting` is written only on success, so a caller's earlier value survives an unknown name.
bool sitingByName(const std::string& name, ChromaSiting& siting) {
    for (const NamedSiting& s : kSitings)
        if (sameText(name, s.name)) {
            siting = s.siting;
            return true;
        }
    return false;
}

ChromaSiting canonicalSiting(ChromaSiting siting) { return siting == ChromaSiting::C420 ? ChromaSiting::Center : siting; }

// Changes `into` and `intoTags` in place, so when several clips are merged in turn, the first to
// know a tag decides it. Matrix 2 merged with 1 becomes 1; matrix 6 merged with 1 stays 6 and
// reports "matrix bt709 where clip 1 has smpte170m".
void mergeColour(const std::string& what, VideoInfo& into, ColourTags& intoTags, const VideoInfo& other,
                 const ColourTags& otherTags) {
    std::string differ;
    auto say = [&differ](const std::string& text) { differ += (differ.empty() ? "" : ", ") + text; };
    for (ColourList list : kColourLists) {
        // A reference, so that the assignment below reaches intoTags itself.
        int& mine = intoTags.code(list);
        const int theirs = otherTags.code(list);
        if (mine == kUnspecifiedColour) mine = theirs;
        else if (theirs != kUnspecifiedColour && theirs != mine)
            say(std::string(colourListName(list)) + " " + codeText(list, theirs) + " where clip 1 has " +
                codeText(list, mine));
    }
    // Knows two answers only; it is called where both ranges are known.
    auto rangeText = [](ColorRange r) { return r == ColorRange::Full ? "full" : "limited"; };
    if (into.range == ColorRange::Unknown) into.range = other.range;
    else if (other.range != ColorRange::Unknown && other.range != into.range)
        say(std::string(rangeText(other.range)) + " range where clip 1 has " + rangeText(into.range));
    // Compared by position, so C420 against Center is no difference, and `into` keeps whichever of
    // the two it had.
    if (into.siting == ChromaSiting::Unspecified) into.siting = other.siting;
    else if (other.siting != ChromaSiting::Unspecified && canonicalSiting(other.siting) != canonicalSiting(into.siting))
        say(std::string("chroma siting ") + sitingName(other.siting) + " where clip 1 has " + sitingName(into.siting));
    // All the differences go into a single notice.
    if (!differ.empty()) notice(what + " is tagged " + differ + "; the result is tagged as clip 1");
}

}  // namespace PellixHost
