// What a clip says of its colours beyond VideoInfo's range: the matrix, primaries and transfer
// of its pictures, as the code points of ISO/IEC 23091-2 (H.273), which FFmpeg, zimg and the
// codecs' own headers use; and the names of those and of the chroma sitings, as FFmpeg spells
// them ("bt709", "smpte170m", "topleft"), for tags, messages and summaries.
#pragma once

#include <string>

#include "interface/plugin_interface.h"

namespace PellixHost {

// 2 is "unspecified" in each of the three lists.
inline constexpr int kUnspecifiedColour = 2;

// The three lists of code points.
enum class ColourList { Matrix, Primaries, Transfer };
inline constexpr ColourList kColourLists[] = {ColourList::Matrix, ColourList::Primaries, ColourList::Transfer};

struct ColourTags {
    int matrix = kUnspecifiedColour;
    int primaries = kUnspecifiedColour;
    int transfer = kUnspecifiedColour;

    int& code(ColourList list) {
        return list == ColourList::Matrix ? matrix : list == ColourList::Primaries ? primaries : transfer;
    }
    int code(ColourList list) const { return const_cast<ColourTags*>(this)->code(list); }

    bool any() const {
        return matrix != kUnspecifiedColour || primaries != kUnspecifiedColour || transfer != kUnspecifiedColour;
    }
    bool operator==(const ColourTags& o) const {
        return matrix == o.matrix && primaries == o.primaries && transfer == o.transfer;
    }
    bool operator!=(const ColourTags& o) const { return !(*this == o); }
};

// FFmpeg's name of a code point ("bt709", "unknown" for unspecified); null for a code point the
// list does not have.
const char* colourName(ColourList list, int code);
// The code point of a name (any case); -1 when the list has no such name.
int colourCode(ColourList list, const std::string& name);
// "bt709, smpte170m, ...": the names a list takes, for messages.
std::string colourNames(ColourList list);
// "matrix", "primaries", "transfer"
const char* colourListName(ColourList list);

// "bt709" when the three known tags share that name, else "matrix bt709, transfer bt2020-10";
// only the tags that are specified; "" when none is.
std::string describeColour(const ColourTags& tags);

// The weights of R and B in luma for a matrix (Kr, Kb; Kg is what is left): BT.601's for an
// unspecified matrix, and for those that are no such weighting (YCgCo, ICtCp, the chroma-derived
// ones, RGB), which are shown as BT.601 would. BT.2020's constant-luminance matrix gets the
// weights of its non-constant twin.
struct MatrixWeights {
    double kr;
    double kb;
};
MatrixWeights matrixWeights(int matrix);

// FFmpeg's name of a chroma siting ("left", "center", "topleft", "top", "bottomleft",
// "bottom"); "unspecified" for Unspecified.
const char* sitingName(ChromaSiting siting);
// The siting of a name (any case); false when there is no such name. C420 reads as center.
bool sitingByName(const std::string& name, ChromaSiting& siting);
// Where the siting puts chroma: the C420 tag's siting is C420jpeg's.
ChromaSiting canonicalSiting(ChromaSiting siting);

// The combination of two clips' tags for a clip made of both (stacked or spliced): a tag known
// on one side is taken; a tag known on both sides and different is an error, which `what`
// ("StackHorizontal: clip 2") names. Range and siting are VideoInfo's; the colour tags are given.
void mergeColour(const std::string& what, VideoInfo& into, ColourTags& intoTags, const VideoInfo& other,
                 const ColourTags& otherTags);

}  // namespace PellixHost
