/*
 * Holds the built-in help of the `pellix` tool as constant tables: one row per script function,
 * longer topics, and the groups the functions fall into. Small builders make the parameter rows
 * while the tables are constructed at start-up, and from then on the tables are only read. The
 * lookups hand out references or pointers into them, so nothing is copied until a parameter list
 * is asked for. The type string and the signature are derived from the same rows: the type string
 * from a function's own parameters followed by the common ones, the signature from its own alone
 * with dots for the rest. The order of rows within a parameter list is therefore part of the data.
 */
#include "host/cli/function_help.h"

#include "host/core/names.h"

namespace PellixHost {

namespace {

// Builders for the rows of the table.
ParamHelp clipIn(const char* name, const char* meaning) { return {name, 'c', false, false, "", "", meaning}; }
// Differs from `clipIn` only in the fourth value, the variadic flag, which says that the argument
// may be repeated. It turns the row into `c+` in the type string and into `clip, clip...` in the
// signature. It serves the functions that take a list of clips, such as `StackHorizontal` and
// `Splice`; the one repeated integer in the table, the `offset` of `SelectEvery`, is written out
// as a plain row because this builder fixes the type to a clip.
ParamHelp clips(const char* name, const char* meaning) { return {name, 'c', false, true, "", "", meaning}; }
// Makes a positional argument of any type that has no default, such as `path`, `cycle` or a target
// size. Being unnamed it gets no brackets in the type string, so it has to stand before the named
// parameters of its row, as a call fills it by place alone.
ParamHelp required(const char* name, char type, const char* values, const char* meaning) {
    // The empty text in fifth place is the default. It is an empty string and not a null pointer,
    // so code that looks at the first character of a default can do so on rows of every kind.
    // `values` may be empty too, where there is no range or list worth giving.
    return {name, type, false, false, "", values, meaning};
}
// Makes a parameter that a script may give by name. `def` is text for the reader, not a value the
// program evaluates: it can be a formula such as `length/2`, `2^(bits-1)` or `1/3`, and a string
// default carries its own quotes inside the literal, so that it is shown the way a script would
// write it.
ParamHelp named(const char* name, char type, const char* def, const char* values, const char* meaning) {
    // An empty `def` means that there is no fixed default to show. That covers optional parameters
    // such as `yExpr`, and also `numerator` of `AssumeFPS` and `bits` of `ConvertBits`, which are
    // named but whose meaning text says that they are required. Pass "" and never a null pointer,
    // since `signatureOf` reads the first character of the default of every named row.
    return {name, type, true, false, def, values, meaning};
}

constexpr const char* kSampleRange = "0 to 255";
// For sample values that are refused when they lie outside the depth, as the text of `BlankClip`
// says of its planes: 1023 is the last value taken at 10 bits, and 1024 is an error. Parameters
// that are clamped instead use `kScaledRange`, so the choice between the two texts tells the
// reader what happens to a value that is too large.
constexpr const char* kDeepSampleRange = "0 to 2^bits - 1";

// The words of a threshold pair's meaning, shared by px_edge and px_motion.
constexpr const char* kLowLuma = "the low threshold of luma (a value up to it becomes 0)";
// The pair is worded so that each boundary value has one result: the low test includes its
// threshold and the high test does not. With `thY1=6` and `thY2=24` a value of 6 becomes 0, 24
// stays 24 and 25 becomes max. With both at the default 10 nothing is left between them, so 10
// gives 0 and 11 gives max.
constexpr const char* kHighLuma = "the high threshold of luma (a value above it becomes max)";
// Shorter than the luma wording on purpose of space: in both rows that use it the two luma
// thresholds stand directly above, and the rule for a value equal to the threshold is read from
// there. Moving the chroma rows in front of the luma ones would leave the rule unsaid.
constexpr const char* kLowChroma = "the low threshold of chroma";
// Goes with the low chroma text as `kHighLuma` goes with `kLowLuma`. Each of the four texts serves
// two functions, so a wording that fits only edges or only motion does not belong here; what the
// compared value is, a magnitude or a difference, is said in the text of each function.
constexpr const char* kHighChroma = "the high threshold of chroma";

// Stands in the last member of a row, which names the outside library the function goes through.
// The resizers and the format and depth conversions carry it, `VideoSource` names FFmpeg's
// libraries there instead, and the other rows hold a null pointer, so a reader of that member has
// to test it before using it as text.
constexpr const char* kZimg = "zimg (libzimg-dev)";

// A sample value read in the clip's range, whose 8-bit default scales with the depth.
constexpr const char* kScaledRange = "0 to max (clamped)";

// The resizers' parameters: the target size, `extra` after it, the source rectangle, `last`.
std::vector<ParamHelp> kResizeParams(std::vector<ParamHelp> extra, ParamHelp last = {}) {
    // The three arguments without a default come first and in call order, which gives the type
    // string of each resizer the beginning `cii`. A call such as `TestClip().PointResize(1280,
    // 720)` fills them by place, the clip coming from the left of the dot.
    std::vector<ParamHelp> out{clipIn("clip", "the clip"), required("width", 'i', "1 to 16384", "the target width"),
                               required("height", 'i', "1 to 16384", "the target height")};
    // A filter's own parameters go between the size and the source rectangle, which makes them the
    // next ones by place. For `BicubicResize` the signature therefore reads `BicubicResize(clip,
    // width, height, b=1/3, c=1/3, src_left=0, ...)`, and its help text promises this order. An
    // empty `extra` inserts nothing, and the rectangle then follows the height directly.
    out.insert(out.end(), extra.begin(), extra.end());
    // The rectangle is the same four rows for every resizer. Width and height count from the far
    // edge when they are 0 or less, so the defaults mean the whole picture. By that wording, a
    // clip 640 wide with `src_left=10` and `src_width=-20` is read up to column 620, which is 610
    // columns. The braced list lives until the loop ends and its elements are constant, so each
    // row is copied into `out`.
    for (const ParamHelp& p :
         {named("src_left", 'f', "0", "", "the source rectangle's left edge, in luma samples"),
          named("src_top", 'f', "0", "", "its top edge"),
          named("src_width", 'f', "0", "0 or less: up to that far from the right edge", "its width"),
          named("src_height", 'f', "0", "0 or less: up to that far from the bottom edge", "its height")})
        out.push_back(p);
    // A `last` that was left out is an empty row whose name is null, and this test keeps it out of
    // the list. Without it the null name would reach `signatureOf` and `paramTypes`, which append
    // names to a string, and appending a null pointer is undefined. `LanczosResize` is the row
    // that passes one, its `taps`, which therefore comes after the whole source rectangle and is
    // best given by name.
    if (last.name) out.push_back(last);
    // The list has seven rows for a resizer without parameters of its own (three for clip and
    // size, four for the rectangle), eight for `LanczosResize` with `taps`, and nine for
    // `BicubicResize` with `b` and `c`. The resizers have no common parameters, so these are also
    // all the entries of their type strings.
    return out;
}

// Shared by the resizers except `BicubicResize`, whose own text sends the reader to the help of
// `BilinearResize` for it. Keep it free of anything that holds for one filter only. An example of
// the rule on shape: a picture with square pixels resized from 640x360 to 1280x360 gets pixels
// half as wide as they are high, 1:2, so it is still shown 16:9. The pieces are joined by the
// compiler with nothing between them, so each line has to end in its own blank.
constexpr const char* kResizeText =
    "The picture, or the source rectangle of it, resized to width x height through zimg, every plane "
    "with the same filter; the samples are those FFmpeg's zscale gives with the same filter. The "
    "rectangle may have fractions, and samples beyond it are the picture's own. The chroma keeps its "
    "siting, the clip its range, depth and tags; the pixel aspect changes so that the picture keeps "
    "its shape (FFmpeg's scalers do the same; an unknown aspect stays unknown). The frames of an "
    "interlaced clip are resized as whole pictures. The size must suit the format.";

// A finished row that the three chroma conversions copy into their parameter lists. It has to be
// defined above `kFunctions`: objects of one source file are initialised in the order they are
// written, and the table reads this one while it is being built. The escaped quotes belong to the
// default, so the signature shows `chromaresample="bicubic"`, which can be pasted into a script.
const ParamHelp kChromaResample =
    named("chromaresample", 's', "\"bicubic\"", "\"point\", \"bilinear\", \"bicubic\", \"lanczos\", \"spline16\", \"spline36\", \"spline64\"",
          "the filter the chroma is resampled with (bicubic: b = c = 1/3, lanczos: 3 taps)");

// Shared by `ConvertToYV12`, `ConvertToYV16` and `ConvertToYV24`, which is why it speaks of 4:2:0
// as one possible result and not as the result. `ConvertToY8` and `ConvertBits` have texts of
// their own, since the first resamples no chroma and the second changes the depth that this text
// says stays. A new conversion may use it only if the depth is kept and the chroma filter can be
// chosen.
constexpr const char* kConvertText =
    "Only the chroma's layout changes, through zimg: the samples are those FFmpeg's zscale gives with "
    "the same filter, the depth stays. A clip in the format already is given back as it is. A clip "
    "whose range is unknown is taken as limited, as FFmpeg takes it, and the result says so; a 4:2:0 "
    "result made from another layout has its chroma at MPEG-2's place (left, between the rows) and says "
    "so too; a 4:2:0 clip's own siting is kept. The size must suit the target format.";

// A row holds, in order: name, group, origin, one-line summary, own parameters, kind of common
// parameters, long text, example script, and the outside library or null. Parameters stand in call
// order, as `paramTypes` joins them in that order. The thirteen common ones are not listed here;
// the kind alone adds them, so listing one would show it twice. An empty long text means that the
// summary says enough, as for `Reverse`. Names must differ under `sameName`, since
// `findFunctionHelp` stops at the first match and would not reach a second row.
const std::vector<FunctionHelp> kFunctions = {
    // --- masks ---------------------------------------------------------------------------------
    {"px_lut", HelpGroup::Masks, HelpOrigin::Module,
     "Maps samples through a table from a polish expression.",
     {clipIn("clip", "the picture"),
      named("expr", 's', "\"x\"", "a polish expression (`pellix help polish`)", "the expression of every plane without one of its own"),
      named("yExpr", 's', "", "", "the expression of the luma plane, instead of `expr`"),
      named("uExpr", 's', "", "", "the expression of the U plane"),
      named("vExpr", 's', "", "", "the expression of the V plane")},
     CommonParams::Standard,
     "Every processed sample x becomes the table entry for x: 2^b entries per plane at b bits (256 at 8 bits, "
     "65,536 at 16), computed once, when the filter is created. A plane takes its own `yExpr`, `uExpr` or "
     "`vExpr` when the script gives it, otherwise `expr`; with no expression at all the planes keep the clip's "
     "samples. A table entry is the value rounded half up and clamped to 0..max (255 at 8 bits, 2^b - 1 "
     "deeper); NaN gives 0, plus infinity max. From 9 to 15 bits a word above max (which only a damaged or "
     "foreign file holds) is looked up as max. Where the expression's values can be computed exactly on "
     "integers (`pellix help expr`), its compiled code takes the table's place: the same samples, faster.\n\n"
     "An expression whose operators lack operands, the empty one included, has no value: the filter refuses it "
     "when created, e.g. `px_lut : yExpr \"x +\" runs out of operands, so it has no value`. So does an "
     "expression that is exactly `\"unvalid expression\"`, what `px_polish` gives for infix text it cannot read "
     "(as polish, those two words would be the number 0 and a black picture): "
     "`BlankClip(y=50).px_lut(expr=px_polish(\"-x\"))` fails with `px_lut : expr (for plane Y) is \"unvalid "
     "expression\": px_polish could not read its infix text`.",
     "TestClip().px_lut(expr=px_polish(\"255*(x/255)^0.5\"))  # brighter, a gamma of 2", nullptr},
    {"px_lutxy", HelpGroup::Masks, HelpOrigin::Module,
     "Maps two clips through a table of x and y.",
     {clipIn("clip1", "the first picture, x in the expressions; its planes are kept where a plane is left"),
      clipIn("clip2", "the second picture, y in the expressions; the same size and format"),
      named("expr", 's', "\"x\"", "a polish expression in x and y (`pellix help polish`)", "the expression of every plane without one of its own"),
      named("yExpr", 's', "", "", "the expression of the luma plane"),
      named("uExpr", 's', "", "", "the expression of the U plane"),
      named("vExpr", 's', "", "", "the expression of the V plane")},
     CommonParams::Standard,
     "The two-clip form of `px_lut`: the output sample is the value of the expression at `x` from `clip1` "
     "and `y` from `clip2` at the same place, rounded and clamped as `px_lut`'s, each sample above max read "
     "as max. At 8, 9 and 10 bits the values can come from a table of 2^(2b) entries (65,536 at 8 bits, 2^20 "
     "at 10); deeper, such a table would have 2^22 entries and more, and the expression is evaluated for every "
     "sample by its compiled code. Each plane takes the fastest way, as measured, and every way gives the "
     "same samples: compiled code where its values are exact on integers, a table of one sample where the "
     "expression reads only `x` or only `y`, compiled code on doubles where it beats the table of both "
     "(docs/performance.md, Compiled expressions). The expressions are chosen and refused as for `px_lut`; "
     "both clips must have the same size, format and depth.",
     "a = TestClip()\nb = a.px_edge()\npx_lutxy(a, b, expr=\"x y + 2 /\")  # the mean of the two", nullptr},
    {"px_expr", HelpGroup::Masks, HelpOrigin::Module,
     "Computes each sample from up to 26 clips by an expression.",
     {clips("clips", "x, y, z, then a to w in the expressions (1 to 26 clips of one format and size)"),
      named("expr", 's', "\"x\"", "a px_expr expression (`pellix help expr`)", "the expression of every plane without one of its own"),
      named("yExpr", 's', "", "", "the expression of the luma plane"),
      named("uExpr", 's', "", "", "the expression of the U plane"),
      named("vExpr", 's', "", "", "the expression of the V plane")},
     CommonParams::AllPlanes,
     "Every processed sample is the value of its plane's expression, evaluated in double precision and "
     "rounded and clamped as `px_lut`'s tables are: rounded half up, clamped to 0..max (255 at 8 bits, "
     "2^b - 1 at b bits), NaN 0. The words are "
     "those of `px_lutxy` with the same meaning, and more: `sqrt`, `min`, `max`, `clamp`, `round`, `floor`, "
     "`trunc`, `dup`, `swap`, the frame number `N`, the sample's place `X` and `Y`, the plane's `width` and "
     "`height`, `maxvalue`, and relative reads such as `x[-1,0]`, the sample to the left (`pellix help expr`). "
     "The output is a new frame of the first clip's format; `U` and `V` default to 3, so every plane is "
     "computed, and 2 or 4 copy the first or second clip's plane. Each expression is compiled into vector code "
     "for the processor when the filter is created (docs/performance.md, Compiled expressions).\n\n"
     "Unlike `px_lut`, a word px_expr does not know is an error that names it and its place, and so is an "
     "expression that lacks operands or leaves more than one value: `px_expr(a, b, \"x y +\\n2 **\")` fails "
     "with `px_expr : expr (for plane Y) \"x y +\\n2 **\": word 5 \"**\" (at character 9) is not a word of "
     "px_expr`. The clips must share format, size and depth; the message names both.",
     "a = TestClip()\nb = a.px_edge()\npx_expr(a, b, expr=\"x y max\", U=2, V=2)  # the brighter of the two", nullptr},
    {"px_invert", HelpGroup::Masks, HelpOrigin::Module,
     "Inverts: every sample x becomes max - x (255 - x).",
     {clipIn("clip", "the picture or mask")},
     CommonParams::Standard,
     "max is the largest sample of the clip's depth, 2^bits - 1: 255 at 8 bits, 1023 at 10, 65535 at 16. "
     "Inverting twice gives the clip back.",
     "TestClip().px_edge().px_invert()  # dark edges on white", nullptr},
    {"px_binarize", HelpGroup::Masks, HelpOrigin::Module,
     "A two-level mask: max above a threshold, 0 below.",
     {clipIn("clip", "the picture"),
      named("threshold", 'i', "128", "0 to max (clamped)", "the level that divides the samples; 2^(bits-1) deeper"),
      named("upper", 'b', "false", "", "true: max where x <= threshold, 0 elsewhere")},
     CommonParams::Standard,
     "A sample x becomes max where x > threshold (or x <= threshold with `upper=true`), 0 elsewhere; max is "
     "the largest sample of the clip's depth (255 at 8 bits, 2^bits - 1 deeper). The threshold is read in the "
     "clip's range and its default, 128 at 8 bits, is half the range at every depth (512 at 10 bits).",
     "TestClip().px_binarize(threshold=100)", nullptr},
    {"px_merge", HelpGroup::Masks, HelpOrigin::Module,
     "Blends two clips through a mask.",
     {clipIn("clip1", "the picture where the mask is 255"),
      clipIn("clip2", "the picture where the mask is 0"),
      clipIn("mask", "the weights, sample by sample")},
     CommonParams::Merge,
     "Every processed sample is (a × m + b × (256 − m) + 128) >> 8 with a from `clip1`, b from `clip2` and m "
     "from `mask`; at b bits, (a × m + b × (2^b − m) + 2^(b−1)) >> b. A mask of 0 gives `clip2` exactly; max "
     "gives almost `clip1` (255 over 0 gives 254, 1023 over 0 at 10 bits 1022); equal clips give themselves. "
     "`U` and `V` default to 2 here, so only luma is blended and the chroma is `clip1`'s. All three clips must "
     "have the same size, format and depth.",
     "src = TestClip()\npx_merge(src.px_invert(), src, src.px_edge().px_expand())", nullptr},
    {"px_logic", HelpGroup::Masks, HelpOrigin::Module,
     "Combines two masks: and, or, xor, andn, min or max.",
     {clipIn("clip1", "the first mask; its planes are kept where a plane is left"),
      clipIn("clip2", "the second mask; the same size and format"),
      named("mode", 's', "\"and\"", "\"and\", \"or\", \"xor\", \"andn\", \"min\", \"max\"", "the operation")},
     CommonParams::Standard,
     "\"andn\" keeps the bits of `clip1` not set in `clip2`; \"min\" and \"max\" compare unsigned. At every "
     "depth the operations are the same on the samples' bits, and the results stay in the clip's range. The "
     "clips must have the same depth too. The modes are "
     "written exactly so; any other name fails the call with \"logic : unknown mode. Available modes are "
     "'and', 'or', 'xor', 'andn', 'min' and 'max'\".",
     "src = TestClip()\npx_logic(src.px_edge(), src.px_motion(), mode=\"and\")  # moving edges", nullptr},
    {"px_expand", HelpGroup::Masks, HelpOrigin::Module,
     "Grows bright areas: the neighbourhood's maximum.",
     {clipIn("clip", "the mask or picture"),
      named("thY", 'i', "255", "max (255) or more: no limit; negative: see below", "how far a luma sample may rise; max deeper"),
      named("thC", 'i', "255", "", "how far a chroma sample may rise; max deeper"),
      named("mode", 's', "\"square\"", "\"square\", \"horizontal\", \"vertical\", \"both\", or a coordinate text of numbers (`pellix help coordinates`)",
            "the neighbourhood")},
     CommonParams::Standard,
     "Every processed sample c becomes the maximum m of its neighbourhood, but moves by at most the plane's "
     "threshold t: c + t where m - c > t, else m. \"square\" is the 3x3 block, \"horizontal\" left, centre and "
     "right, \"vertical\" above, centre and below, \"both\" the centre and its four direct neighbours, each "
     "written exactly so; a text of numbers is a coordinate text, and any other text a typo that fails the call "
     "(`px_expand : unknown mode \"circle\" (\"circle\" is not a number): use \"square\", \"horizontal\", "
     "\"vertical\", \"both\" or a list of coordinates such as px_circle(2)`; `\"Square\"` too). The rectangle "
     "acts as the whole picture: neighbours outside it are "
     "skipped, never read. A threshold of 0 leaves the fixed modes' planes unchanged.\n\n"
     "Thresholds are not clamped. A negative threshold always applies the limit, so every sample becomes the "
     "low 8 bits of c + t; for the fixed modes that is the whole effect, and every processor level gives it.\n\n"
     "At 9 to 16 bits the rule is the same on samples of 0 to max = 2^bits - 1: the thresholds are read in the "
     "clip's range (`thY=256` on a 10-bit clip lets a sample rise by 256 of 1023), their defaults are max, a "
     "threshold of max or more imposes no limit, and a negative one gives c + t modulo 2^bits. The fixed modes "
     "give FFmpeg's `dilation` at every depth, threshold for threshold, \"square\" with its default "
     "`coordinates` (255), \"horizontal\", \"vertical\" and \"both\" with 24, 66 and 90.\n\n"
     "Every mode has SSE2, AVX2 and AVX-512 forms for any width, at every depth (areas narrower than a vector "
     "run the plain rule; so do, for a coordinate text, negative thresholds and the columns where some offset "
     "falls outside the rectangle); \"square\" also keeps its integer-SSE form for 8-bit clips (widths that "
     "are multiples of 8).",
     "TestClip().px_edge().px_expand(mode=px_circle(2))", nullptr},
    {"px_inpand", HelpGroup::Masks, HelpOrigin::Module,
     "Shrinks bright areas: the neighbourhood's minimum.",
     {clipIn("clip", "the mask or picture"),
      named("thY", 'i', "255", "max (255) or more: no limit", "how far a luma sample may fall; max deeper"),
      named("thC", 'i', "255", "", "how far a chroma sample may fall; max deeper"),
      named("mode", 's', "\"square\"", "as for `px_expand`", "the neighbourhood")},
     CommonParams::Standard,
     "The twin of `px_expand`: every processed sample c becomes the minimum m of its neighbourhood, c - t "
     "where c - m > t; a negative threshold gives the low 8 bits of c - t everywhere (c - t modulo 2^bits "
     "deeper). Neighbourhoods, rectangles, depths and processor forms are those of `px_expand`; the fixed modes "
     "give FFmpeg's `erosion` as `px_expand` gives `dilation`.",
     "TestClip().px_edge().px_expand().px_inpand()  # a closing: gaps in the edges filled", nullptr},
    {"px_inflate", HelpGroup::Masks, HelpOrigin::Module,
     "Softens upwards: the mean of the brighter neighbours.",
     {clipIn("clip", "the mask or picture"),
      named("thY", 'i', "256", "", "how far a luma sample may rise; 2^bits deeper"),
      named("thC", 'i', "255", "", "how far a chroma sample may rise; max deeper")},
     CommonParams::Standard,
     "Every processed sample c moves to the mean (remainder dropped) of those of its eight neighbours that are "
     "brighter than c, by at most the threshold, with the rule of `px_expand`; a sample with no such neighbour "
     "keeps its value. Neighbours outside the rectangle are taken from its nearest sample, so at an edge a "
     "sample may count twice or three times. A negative threshold gives the low 8 bits of c + t everywhere.\n\n"
     "At 9 to 16 bits the rule is the same on samples of 0 to max = 2^bits - 1, the mean as exact as at 8 bits: "
     "the thresholds are read in the clip's range, `thY`'s default 256 becomes 2^bits and `thC`'s 255 max "
     "(neither limits anything), and a negative threshold gives c + t modulo 2^bits. FFmpeg's `inflate` "
     "follows another rule, the mean of all eight neighbours and never below c, so the two differ.\n\n"
     "SSE2, SSSE3, AVX2 and AVX-512 forms; the means divide exactly by the count, through a table of "
     "reciprocals (a byte shuffle) or, on SSE2 alone, in single precision. Deeper clips have SSE2, AVX2 and "
     "AVX-512 forms, which divide in single precision too (AVX2 and AVX-512 by a multiplication with a "
     "reciprocal looked up by the count, proven exact for every sum).",
     "TestClip().px_edge().px_inflate()", nullptr},
    {"px_deflate", HelpGroup::Masks, HelpOrigin::Module,
     "Softens downwards: the mean of the darker neighbours.",
     {clipIn("clip", "the mask or picture"),
      named("thY", 'i', "256", "", "how far a luma sample may fall; 2^bits deeper"),
      named("thC", 'i', "255", "", "how far a chroma sample may fall; max deeper")},
     CommonParams::Standard,
     "The twin of `px_inflate`, with the darker neighbours and c - t, at every depth (c - t modulo 2^bits for "
     "a negative threshold). FFmpeg's `deflate` differs as `inflate` does.",
     "TestClip().px_edge().px_deflate()", nullptr},
    {"px_hysteresis", HelpGroup::Masks, HelpOrigin::Module,
     "Grows seeds into the regions of a mask they touch.",
     {clipIn("seeds", "where regions start: non-zero samples"),
      clipIn("growth", "the regions that may grow: non-zero samples; the same size and format")},
     CommonParams::Standard,
     "Every 8-connected region of non-zero samples of `growth` that holds at least one sample that is non-zero "
     "in `seeds` too becomes max (255 at 8 bits, 2^bits - 1 deeper); everything else becomes 0. Only zero or non-zero matters in either mask (1 "
     "grows like 255), and a seed where `growth` is 0 grows nothing. The rectangle acts as the whole picture: a "
     "region is grown only inside it, so two parts of a blob that meet only outside it stay apart. Regions grow "
     "through an explicit list, not recursion, so one as large as the plane (a 4096x4096 spiral one pixel wide, "
     "or a full plane) costs memory, not stack. The output is a new frame, so planes left alone keep the host's "
     "blank values. The rule is the same at every depth: a sample of 1 or 256 grows like max. FFmpeg's "
     "hysteresis (threshold 0) writes the growth mask's own sample where this writes max, so on masks of 0 and "
     "max the two agree sample for sample.\n\n"
     "From SSE2 on (SSE2, AVX2, AVX-512, any rectangle) the masks become bit rows in the filter's visited map "
     "and regions grow a whole row at a time, by carries and shifts across the row's 64-bit words, in sweeps "
     "down and up the stale rows; what still winds after 64 sweeps (a line that turns back more often) grows "
     "span by span, on bytes and on 16-bit samples alike. The result is the plain kernel's, sample for sample.",
     "src = TestClip()\npx_hysteresis(src.px_edge(thY1=40, thY2=40), src.px_edge(thY1=8, thY2=8))", nullptr},
    {"px_convolution", HelpGroup::Masks, HelpOrigin::Module,
     "A separable convolution, integer or real.",
     {clipIn("clip", "the picture"),
      named("horizontal", 's', "\"1 1 1\"", "numbers separated by blanks", "the row kernel, leftmost tap first"),
      named("vertical", 's', "\"1 1 1\"", "numbers separated by blanks", "the column kernel, topmost tap first")},
     CommonParams::Standard,
     "Each row is filtered with `horizontal`, then the filtered rows with `vertical`; tap k of a kernel of n "
     "numbers sits at offset k - n/2, so an even kernel reaches one sample further left (or up) than right (or "
     "down). The sum is divided by the product of the two kernel sums (a product of 0 counts as 1) and clamped "
     "to 0..max (255 at 8 bits, 2^bits - 1 deeper). The default is a 3x3 box blur.\n\n"
     "When either text holds a full stop both kernels are real: float coefficients, each row filtered in double "
     "and kept as float, the quotient rounded half up (NaN gives 0). Otherwise they are integers: every number "
     "rounded to the nearest, halves away from zero (`25e-1` is 3, `-25e-1` is -3), sums in wrapping 32-bit "
     "arithmetic at 8 bits and 64-bit at 9 to 16 (so a kernel exact at 8 bits is exact at every depth: sums "
     "wrap only once max times the product of the coefficients' magnitude sums passes 2^63), and the output "
     "(s + d/2) / d truncated toward zero. At every depth the rule is the same and a real row is still kept as "
     "float. FFmpeg's convolution with the 3x3 matrix of the same weights and rdiv 1/d rounds s × rdiv + 0.5 "
     "the same way (`1 1 1` both ways is its box with rdiv 1/9), and equals this at 8, 10 and 16 bits but "
     "for its first row and first column, which it treats its own way. Samples beyond the rectangle are its "
     "nearest border sample, so every rectangle of at least one sample works, narrower or lower than the kernel "
     "too. A text with no number at all fails the call, e.g. `px_convolution : horizontal must hold at least "
     "one number`.\n\n"
     "Each source row is filtered horizontally once per plane, so a sample costs H + V multiplications. The "
     "SSE2, AVX2 and AVX-512 integer kernels take every width of at least one vector: per output row a vertical "
     "pass into a row of sums, then a horizontal one, in 16-bit lanes where no sum can leave -32767..32767 (255 "
     "times the product of the coefficients' magnitude sums, with d/2), else in 32-bit lanes; wrapping sums do "
     "not depend on the order of the taps, and the division is a multiply and a shift that is exact for every "
     "sum, so the bytes are the plain kernel's. At 9 to 16 bits they take 32-bit lanes where no sum can leave "
     "the 32-bit range (max times the product of the magnitude sums, with d/2: every box and 7-tap binomial at "
     "16 bits), else doubles, which hold every sum exactly up to 2^52 and whose quotient never rounds across an "
     "integer, else (magnitude sums beyond 2^36 at 16 bits) the plain kernel. The real kernels are the plain rows compiled for each "
     "instruction set with the loops vectorised, in the plain order of the taps. Working rows are kept per "
     "thread, so no frame allocates once the first has run.",
     "TestClip().px_convolution(\"1 2 1\", \"1 2 1\")  # a 3x3 binomial blur", nullptr},
    {"px_motion", HelpGroup::Masks, HelpOrigin::Module,
     "A motion mask against the previous frame, with scene cuts.",
     {clipIn("clip", "the picture"),
      named("thY1", 'i', "10", kScaledRange, kLowLuma),
      named("thY2", 'i', "10", kScaledRange, kHighLuma),
      named("thC1", 'i', "10", kScaledRange, kLowChroma),
      named("thC2", 'i', "10", kScaledRange, kHighChroma),
      named("thT", 'i', "10", kScaledRange, "the scene test (a mean luma difference above it is a cut)"),
      named("sc_value", 'i', "0", kScaledRange, "what a cut's planes are filled with")},
     CommonParams::Standard,
     "Works in place. Per sample, the absolute difference d to the previous frame becomes 0 where d <= the low "
     "threshold, max (255 at 8 bits, 2^bits - 1 deeper) where d > the high one, and d otherwise. First comes "
     "the scene test: when the sum of the luma differences over the rectangle is above `thT` times its area, "
     "the frame is a cut and every processed plane is filled with `sc_value` instead; the chroma planes follow "
     "the luma's decision. When luma is not processed (`Y` other than 3) each chroma plane makes the test on its "
     "own differences. `thT=max` never sees a cut, `thT=0` sees one at the first differing sample. All six "
     "values are samples: read in the clip's range and clamped to 0..max, their defaults scaled with the depth "
     "(10 is 40 at 10 bits, 2560 at 16), so that the same script marks the same motion at every depth. Frame 0 "
     "is compared with the frame the host gives for frame -1; ours gives frame 0, so the mask is 0.\n\n"
     "MMX (level 1) computes the differences 8 samples per step, integer SSE (levels 2 and 3, the 3DNow! level "
     "needing integer SSE too) also the scene test's sum; widths that are multiples of 8, 8-bit clips. SSE2, "
     "AVX2 and AVX-512 take any width and every depth, and make the luma call one pass: the mask is written "
     "while the differences are summed, and a plane found to be a cut, which it is as soon as the running sum "
     "passes the limit, is filled afterwards.",
     "TestClip().px_motion(thY1=6, thY2=24, thT=40)", nullptr},
    {"px_edge", HelpGroup::Masks, HelpOrigin::Module,
     "An edge mask: sobel, roberts, laplace or a custom 3x3.",
     {clipIn("clip", "the picture"),
      named("mode", 's', "\"sobel\"", "\"sobel\", \"roberts\", \"laplace\", or nine numbers and an optional divisor",
            "the detector"),
      named("thY1", 'i', "10", kScaledRange, kLowLuma),
      named("thY2", 'i', "10", kScaledRange, kHighLuma),
      named("thC1", 'i', "10", kScaledRange, kLowChroma),
      named("thC2", 'i', "10", kScaledRange, kHighChroma)},
     CommonParams::Standard,
     "For every processed sample the detector gives a magnitude v, which becomes 0 where v <= the low "
     "threshold, max where v > the high one, and v otherwise; max is the largest sample of the clip's depth "
     "(255 at 8 bits, 2^bits - 1 deeper), and the thresholds are read in the clip's range and clamped to "
     "0..max. The low test comes first, so with `thY1` > `thY2` every v up to `thY1` is 0 and every v above "
     "it max, on every processor level; the defaults give a 0/max mask. With p the sample and l, r, u, d its "
     "left, right, upper and lower neighbours:\n\n"
     "| `mode` | magnitude v |\n"
     "|---|---|\n"
     "| \"sobel\" | \\|r - l + d - u\\| / 2 (the four direct neighbours only) |\n"
     "| \"roberts\" | \\|2p - r - d\\| / 2 |\n"
     "| \"laplace\" | \\|8p - the sum of the eight neighbours\\| / 8 |\n"
     "| nine numbers c0 .. c8 and an optional n | \\|(c0 × top-left + c1 × top + ... + c8 × bottom-right) / n\\| |\n\n"
     "Divisions truncate toward zero. The names are written exactly so; any other text is read as a custom "
     "kernel: blank-separated numbers, each truncated toward zero to its low 16 bits (signed), a word that is "
     "no number read as 0 (so are operator words without a finite value, such as \"/\", and numbers beyond a "
     "double such as `1e999`), numbers after the tenth ignored. Without a tenth number, n is the smallest power "
     "of two from 1 to 128 above the sum of the coefficients' magnitudes (8 gives 16), or that sum itself from "
     "128 on, the sum taken in 16-bit arithmetic that wraps past 32767; an n of 0 is 1, and a negative n "
     "divides as given. A text of fewer than nine words, `\"Sobel\"` or `\"1 2 1 0 0 0 -1 -2 -1\"` cut short "
     "included, fails the call with \"Edge : unvalid custom detector\". The trace (`--trace`) names the "
     "detector (\"Edge : using sobel detector\", \"Edge : using custom detector\") and prints a custom block "
     "and its n.\n\n"
     "At 9 to 16 bits the detectors are the same: their divisions (by 2, by 8, by n) belong to the detector, "
     "not to the samples, so a step of 400 at 10 bits gives the sobel magnitude 200 as a step of 100 gives 50 "
     "at 8 bits. The thresholds' default 10 scales to 10 × 2^(bits-8) (40 at 10 bits, 2560 at 16), and a "
     "custom kernel's sum is exact at every depth (in 64 bits where 32 could overflow). FFmpeg's `sobel` "
     "weighs the full 3x3 operator and takes a square root, but where a picture varies along one direction "
     "only, and its first two rows and columns are equal (FFmpeg mirrors the first row and column where this "
     "rule repeats them), `px_edge` with `thY1=0` and `thY2` at max gives FFmpeg's `sobel=scale=0.125` (and "
     "`prewitt=scale=0.16666667`) sample for sample, at every depth; and \"roberts\" on a picture that "
     "varies across columns, its last two columns equal, gives FFmpeg's `roberts` of the picture turned half a turn (`hflip,vflip` before "
     "and after) with `scale=0.35355374`, 1 / (2√2) raised by a millionth against single precision's rounding.\n\n"
     "The output is a new frame; the rectangle acts as the whole picture: a neighbour outside it is its nearest "
     "border sample. Every detector has an MMX form (8 samples per step, widths that are multiples of 8) and "
     "SSE2, AVX2 and AVX-512 forms (any width). A custom kernel has them only where they are exact for every "
     "picture: the wider forms when the magnitudes sum to at most 128, so that no 16-bit sum can wrap (they "
     "divide by any n with a multiply-shift), the MMX form when moreover n is a power of two up to 64; "
     "otherwise the plain kernel runs on every processor. A custom kernel with a low threshold of 255 runs plain "
     "too: magnitudes saturated to bytes cannot tell 255 from more. At 9 to 16 bits the SSE2, AVX2 and "
     "AVX-512 forms (no MMX one) sum in the samples' 16-bit lanes where no sum can leave -32767..32767 at the "
     "clip's depth (sobel and roberts up to 14 bits, laplace up to 12, a custom block whose positive and whose "
     "negative coefficients each sum to at most 32767 / max), else in 32-bit lanes up to 2^31 - 1; a custom "
     "block whose sums could go further, or one in 32-bit lanes with a low threshold of 65535, runs plain.",
     "TestClip().px_edge(\"laplace\", thY1=4, thY2=40)\n"
     "TestClip().px_edge(\"1 2 1 0 0 0 -1 -2 -1 4\")  # a vertical gradient", nullptr},
    {"px_mappedblur", HelpGroup::Masks, HelpOrigin::Module,
     "A 3x3 blur of only the neighbours a map calls close.",
     {clipIn("clip", "the picture"),
      clipIn("map", "per pixel, how close a neighbour must be to count; the same size and format"),
      named("kernel", 's', "\"1 1 1 1 1 1 1 1 1\"", "nine numbers and an optional divisor, read like px_edge's",
            "the weights, in row order"),
      named("mode", 's', "\"replace\"", "\"replace\", \"dump\"", "what happens to a neighbour that is not close")},
     CommonParams::Standard,
     "A neighbour q of the sample p is close when \\|q - p\\| < m, m being the `map` sample at that pixel (so "
     "a map of 0 keeps the picture, max lets in every neighbour but one differing by exactly max; max is the "
     "largest sample of the clip's depth, 255 at 8 bits, 2^bits - 1 deeper). `kernel` is "
     "read like a custom edge kernel, but without a tenth number n is the sum of the magnitudes itself. In "
     "\"replace\" mode a neighbour that is not close counts as p, and the result is (sum + n/2) / n; in "
     "\"dump\" mode it drops out with its weight, and the result is (sum + u/2) / u over the weights u that "
     "remain (p itself when they sum to 0; n is not used). Results are clamped to 0..max. At 9 to 16 bits the "
     "rule is the same (the map is read in the clip's range, and the two clips must have one depth): the "
     "weights and their halves belong to the kernel, not to the samples, and every sum is exact (in 64 bits "
     "where 32 could overflow). A kernel of fewer "
     "than nine words fails with \"px_mappedblur : unvalid kernel\", any other mode with e.g. `px_mappedblur : "
     "unvalid mode \"Replace\" (use \"replace\" or \"dump\")`.\n\n"
     "The output is a new frame; a neighbour outside the rectangle is its nearest border sample. SSE2, SSSE3, "
     "AVX2 and AVX-512 forms take the kernels whose magnitudes sum to at most 128, with no single weight of 128 "
     "and, in replace mode, \\|n\\| at most 128: every sum then fits 16-bit lanes. Other kernels run the plain "
     "routine. At 9 to 16 bits the SSE2, AVX2 and AVX-512 forms take every kernel whose positive and whose "
     "negative weights each sum to at most (2^31 - 1) / 2^bits (32767 at 16 bits), in the samples' 16-bit "
     "lanes where the sums stay "
     "within 32767 (the default kernel up to 11 bits), else in 32-bit lanes (dump then divides in double "
     "precision); heavier kernels run plain.",
     "src = TestClip()\nsrc.px_mappedblur(BlankClip(y=12), U=2, V=2)  # smooths only what differs by less than 12",
     nullptr},

    // --- shapes and expressions ----------------------------------------------------------------
    {"px_polish", HelpGroup::ShapesAndExpressions, HelpOrigin::Module,
     "The polish text of an infix expression.",
     {named("infix", 's', "\"x\"", "an infix expression", "what to convert")},
     CommonParams::None,
     "`px_polish(\"x>128?255:x*2\")` is `\"x 128 > 255 x 2 * ? \"`. From tightest to loosest: literals, `x`, "
     "`y`, `pi`, parentheses and `abs( )`, `cos( )`, ... (the nine functions of the polish language); `^`; `*` "
     "and `/`; `%`; `+` and `-`; the comparisons; `&`, `|`, `!&` (becomes `&!`) and `°` (either spelling; the "
     "polish text has the single byte); `a ? b : c`. Every level is left-associative, `^` and the conditional "
     "included (`a?b:c?d:e` is `(a?b:c)?d:e`). There is no unary minus: a sign belongs to a number and touches "
     "it (`x*-2` is fine, `-x` is not). Integers that fit in 32 bits are written as integers (`007` gives `7`); "
     "numbers with a point or an exponent are written with six decimals (`2.5` gives `2.500000`, in full "
     "however large). White space is allowed between words but not inside them (`< =` is no operator).\n\n"
     "Any text that is not one expression in full gives `\"unvalid expression\"` instead of an error, as do "
     "parentheses nested more than 256 deep and numbers beyond the range of a double; scripts may test for that "
     "text, and the lookup filters refuse it.",
     "px_polish(\"x>128?255:x*2\")", nullptr},
    {"px_square", HelpGroup::ShapesAndExpressions, HelpOrigin::Module,
     "A square's coordinate text: |dx|, |dy| <= radius.",
     {named("radius", 'i', "1", "", "half the side")},
     CommonParams::None,
     "`px_square(1)` is `\"-1 -1 -1 0 -1 1 0 -1 0 0 0 1 1 -1 1 0 1 1 \"`, and `px_expand(mode=px_square(1))` is "
     "`px_expand(mode=\"square\")`. The shapes are described under `pellix help coordinates`.",
     "TestClip().px_edge().px_expand(mode=px_square(2))", nullptr},
    {"px_rectangle", HelpGroup::ShapesAndExpressions, HelpOrigin::Module,
     "A rectangle's coordinate text: |dx| <= h, |dy| <= v.",
     {named("hor_radius", 'i', "1", "", "h, half the width"), named("ver_radius", 'i', "1", "", "v, half the height")},
     CommonParams::None, "", "TestClip().px_edge().px_expand(mode=px_rectangle(3, 1))", nullptr},
    {"px_circle", HelpGroup::ShapesAndExpressions, HelpOrigin::Module,
     "A disc's coordinate text: dx² + dy² <= radius².",
     {named("radius", 'i', "1", "", "the radius")},
     CommonParams::None, "`px_circle(2)` has 13 points.", "TestClip().px_edge().px_expand(mode=px_circle(2))", nullptr},
    {"px_diamond", HelpGroup::ShapesAndExpressions, HelpOrigin::Module,
     "A diamond's coordinate text: |dx| + |dy| <= radius.",
     {named("radius", 'i', "1", "", "the radius")},
     CommonParams::None, "", "TestClip().px_edge().px_inpand(mode=px_diamond(2))", nullptr},
    {"px_ellipse", HelpGroup::ShapesAndExpressions, HelpOrigin::Module,
     "An ellipse's coordinate text: dx² v² + dy² h² <= h² v².",
     {named("hor_radius", 'i', "1", "", "h, the horizontal radius"), named("ver_radius", 'i', "1", "", "v, the vertical radius")},
     CommonParams::None, "", "TestClip().px_edge().px_expand(mode=px_ellipse(3, 1))", nullptr},
    {"px_losange", HelpGroup::ShapesAndExpressions, HelpOrigin::Module,
     "A lozenge's coordinate text: v |dx| + h |dy| <= h v.",
     {named("hor_radius", 'i', "1", "", "h, the horizontal radius"), named("ver_radius", 'i', "1", "", "v, the vertical radius")},
     CommonParams::None, "", "TestClip().px_edge().px_expand(mode=px_losange(3, 1))", nullptr},

    // --- sources -------------------------------------------------------------------------------
    {"Y4MSource", HelpGroup::Sources, HelpOrigin::Host,
     "A YUV4MPEG2 file, or standard input.",
     {required("path", 's', "a file name, or \"-\" for standard input", "what to read; a relative path is relative to the working directory, not to the script")},
     CommonParams::None,
     "A file is indexed when it is opened and read at any frame from any worker. Standard input (`\"-\"`) is "
     "read once, front to back, ahead only as far as the workers need and never more than 512 MB; its length "
     "is known only at its end, so the tools that choose frames (`Trim`, `SelectEvery`, `Reverse`, `+`) refuse "
     "it: write it to a file first, or choose frames with `--start` and `--count`.\n\n"
     "8 bits per sample: `C420jpeg`, `C420paldv`, `C420mpeg2`, `C420` or no `C` tag (4:2:0), `C422`, `C444`, "
     "`C411`, `Cmono`. 9 to 16 bits (two bytes a sample, little-endian) with the tags FFmpeg writes: "
     "`C420p10`, `C422p12`, `C444p16`, `Cmono10`, ... (`C420p`, `C422p`, `C444p`, `C411p` or `Cmono` and the "
     "depth). Without a `C` tag the format is what `XYSCSS` says (`XYSCSS=420P10`), as FFmpeg reads it, else "
     "8-bit 4:2:0. Other tags, more than 16 bits, and a `C` tag and an `XYSCSS` that name different formats "
     "are refused with the list. The rate (`F0:0`, unknown, included), pixel aspect, interlacing, the colour "
     "tag, `XCOLORRANGE=FULL` or `LIMITED` (the clip's range), every other `X` tag and each `FRAME` line's "
     "parameters (the field order of each frame of an `Im` stream) are kept in the output; `XYSCSS` is written "
     "again for the clip's format, and every deep format but grey gets one, as FFmpeg writes them. Pellix's "
     "own `XCOLOR` (matrix, primaries and transfer: `XCOLOR=BT709`, or their code points, `XCOLOR=9,9,16`) and "
     "`XCHROMALOC` (a siting the `C` tag cannot name: `XCHROMALOC=TOPLEFT`) are read and written too; FFmpeg "
     "ignores them.",
     "Y4MSource(\"-\").px_edge(thY1=20, thY2=40)", nullptr},
    {"VideoSource", HelpGroup::Sources, HelpOrigin::Host,
     "A video file through FFmpeg's libraries, frame-exact.",
     {required("path", 's', "", "the file"),
      named("track", 'i', "-1", "-1: the best video track; else the file's stream number, as ffprobe lists them", "the track"),
      named("format", 's', "", "\"420\", \"422\", \"444\", \"411\", \"grey\"", "a layout to convert to (default: the file's, or the nearest one taken)"),
      named("threads", 'i', "0", "0: the library's choice, one more than the processors (at most 16)", "the library's decoding threads"),
      named("bits", 'i', "", "8 to 16", "a depth to convert to (default: the file's, or the least deeper one taken)"),
      named("damaged", 's', "\"error\"", "\"error\", \"conceal\"", "what a damaged frame is")},
     CommonParams::None,
     "The clip's length, rate, pixel aspect, field order, depth and colour tags (range, matrix, primaries, "
     "transfer, chroma siting) come from the file, and go with the frames into the output; so do its audio "
     "tracks, copied, into an encoded output whose frames are the file's frames one for one (docs/video.md, "
     "\"Colour and audio\"). Formats Pellix takes are kept as they are (4:2:0, 4:2:2, 4:4:4 and grey at 8, 9, 10, 12, 14 and 16 "
     "bits, 8-bit 4:1:1); anything else is converted with libswscale to the nearest of them of at least the "
     "file's depth, and the runner says so once. Samples are never reduced unless `bits` asks; floating-point "
     "pictures are refused unless `bits` asks for a conversion. A frame the decoder finds damaged (a CRC "
     "mismatch, a broken slice), or decodes from a damaged picture, is an error naming the file and the frame; "
     "with `damaged=\"conceal\"` it is what the decoder makes of it, the same whatever the order of reading and "
     "the number of workers, with a warning naming it. See docs/video.md for seeking, threads and the errors.",
     "VideoSource(\"film.mkv\").px_edge()", "FFmpeg's libraries"},
    {"TestClip", HelpGroup::Sources, HelpOrigin::Host,
     "A synthetic moving picture with a scene cut.",
     {named("width", 'i', "640", "", "the width"),
      named("height", 'i', "360", "", "the height"),
      named("length", 'i', "50", "", "the number of frames"),
      named("fps", 'i', "25", "", "the frame rate's numerator"),
      named("fpsDen", 'i', "1", "", "the frame rate's denominator"),
      named("cut", 'i', "length/2", "", "the frame where the scene cut is"),
      named("format", 's', "\"420\"", "\"420\", \"422\", \"444\", \"411\", \"grey\"", "the layout"),
      named("bits", 'i', "8", "8 to 16", "the depth")},
     CommonParams::None,
     "Gradients, a checkerboard, stripes of rising frequency, moving shapes, light noise, and a scene cut at "
     "frame `cut`. The size must suit the format (`pellix help formats`). Deeper than 8 bits it is the same "
     "picture with each value scaled (v * 2^(bits-8)), its gradients and noise in the finer steps of the "
     "depth.",
     "TestClip(width=320, height=240, length=100)", nullptr},
    {"BlankClip", HelpGroup::Sources, HelpOrigin::Host,
     "Frames of constant planes.",
     {named("width", 'i', "640", "", "the width"),
      named("height", 'i', "360", "", "the height"),
      named("length", 'i', "50", "", "the number of frames"),
      named("y", 'i', "0", kDeepSampleRange, "the luma value"),
      named("u", 'i', "2^(bits-1)", kDeepSampleRange, "the U value (unused on grey): 128 at 8 bits"),
      named("v", 'i', "2^(bits-1)", kDeepSampleRange, "the V value (unused on grey)"),
      named("format", 's', "\"420\"", "\"420\", \"422\", \"444\", \"411\", \"grey\"", "the layout"),
      named("bits", 'i', "8", "8 to 16", "the depth")},
     CommonParams::None,
     "The clip runs at 25 frames per second. The size must suit the format, e.g. `BlankClip: 4:2:0 needs an "
     "even width and height, not 15x16`; a value beyond the depth is refused with its range (`BlankClip: u "
     "must be 0 to 1023 at 10 bits, not 1024`).",
     "BlankClip(width=320, height=240, y=235)  # white", nullptr},

    // --- clip tools ----------------------------------------------------------------------------
    {"StackHorizontal", HelpGroup::ClipTools, HelpOrigin::Host,
     "Clips of one format and height side by side.",
     {clips("clip", "the clips, left to right")},
     CommonParams::None,
     "The result is as long as the longest clip; shorter ones repeat their last frame. The clips must have one "
     "format and depth, and the same height; the message names the clip that differs and both formats "
     "(`StackHorizontal: clip 2 is YUV 4:2:0 8-bit but clip 1 is YUV 4:2:0 10-bit`). The first clip's colour "
     "tags stand, those it leaves open taken from the others; a clip tagged otherwise is named in a note.",
     "src = TestClip()\nStackHorizontal(src, src.px_edge())", nullptr},
    {"StackVertical", HelpGroup::ClipTools, HelpOrigin::Host,
     "Clips of one format and width one above the other.",
     {clips("clip", "the clips, top to bottom")},
     CommonParams::None,
     "As `StackHorizontal`, with the widths matching.",
     "src = TestClip()\nStackVertical(src, src.px_edge())", nullptr},
    {"Crop", HelpGroup::ClipTools, HelpOrigin::Host,
     "A rectangle of the pictures.",
     {clipIn("clip", "the clip"),
      named("left", 'i', "0", "0 or more", "the first column kept"),
      named("top", 'i', "0", "0 or more", "the first row kept"),
      named("width", 'i', "0", "0 or less: up to that many columns before the right edge", "how many columns are kept"),
      named("height", 'i', "0", "0 or less: up to that many rows before the bottom edge", "how many rows are kept")},
     CommonParams::None,
     "`Crop(8, 0, -8, 0)` takes 8 columns off each side, `Crop(0, 0, 320, 240)` keeps the top left "
     "corner. The rectangle must lie in the picture, and its edges between chroma samples: a 4:2:0 clip is cut "
     "at even columns and rows, 4:2:2 at even columns, 4:1:1 at multiples of 4; an edge that would split them "
     "is an error that names it (`Crop: the left edge (column 3) splits the chroma samples of 4:2:0, which "
     "are 2 columns wide: it must be a multiple of 2`). Every sample is the clip's, as FFmpeg's crop filter "
     "gives it, and none is copied: the result's frames show the rectangle of the clip's (a filter that "
     "writes into them gets a copy).",
     "TestClip().Crop(0, 60, 0, -60)  # 60 rows off the top and the bottom", nullptr},
    {"AddBorders", HelpGroup::ClipTools, HelpOrigin::Host,
     "The pictures inside borders of one colour.",
     {clipIn("clip", "the clip"),
      named("left", 'i', "0", "0 or more", "columns added on the left"),
      named("top", 'i', "0", "0 or more", "rows added above"),
      named("right", 'i', "0", "0 or more", "columns added on the right"),
      named("bottom", 'i', "0", "0 or more", "rows added below"),
      named("color", 'i', "$000000", "$000000 to $FFFFFF", "the colour as RGB"),
      named("color_yuv", 'i', "", "$000000 to $FFFFFF", "the colour as 8-bit Y, U and V samples, instead of `color`")},
     CommonParams::None,
     "`color` is converted to the clip's samples with its matrix (BT.601 when it has none), in its range "
     "(limited when the clip does not say): black is Y 16 and U, V 128 in limited range. `color_yuv` gives the samples themselves, "
     "$YYUUVV at 8 bits (scaled to a deeper clip's range); a grey clip takes only Y. The borders, like Crop's "
     "edges, must not split chroma samples.",
     "TestClip(width=320, height=180).AddBorders(0, 30, 0, 30)  # black bars above and below", nullptr},
    {"Trim", HelpGroup::ClipTools, HelpOrigin::Host,
     "The frames from first to last.",
     {clipIn("clip", "the clip"),
      named("first", 'i', "0", "0 to the last frame", "the first frame kept"),
      named("last", 'i', "0", "0: to the end; less than 0: -last frames", "the last frame kept")},
     CommonParams::None,
     "`Trim(100, 199)` and `Trim(100, -100)` keep frames 100 to 199, `Trim(100, 0)` frame 100 and all after "
     "it. Every frame asked for must be in the clip: a first or last past its end is an error, as is a last "
     "before the first. The frames are the clip's, as FFmpeg's select filter gives them; a YUV4MPEG2 "
     "source's frame parameters follow their frames.\n\n"
     "A stream (`Y4MSource(\"-\")`, or a pipe) is read once, front to back, and its length is known only at "
     "its end, so `Trim`, `SelectEvery`, `Reverse` and splicing refuse it; `--start` and `--count` choose its "
     "frames instead.",
     "TestClip().Trim(10, 19)  # ten frames", nullptr},
    {"Splice", HelpGroup::ClipTools, HelpOrigin::Host,
     "Clips one after the other; `a + b` is Splice(a, b).",
     {clips("clip", "the clips, in order")},
     CommonParams::None,
     "The clips must have one format, size and rate (AssumeFPS gives a clip another rate); the message names "
     "the clip that differs. The result carries the first clip's stream tags and colour tags (those it leaves "
     "open taken from the others; a clip tagged otherwise is named in a note), and no audio.",
     "a = TestClip(length=20)\na + a.px_invert()  # forty frames", nullptr},
    {"SelectEvery", HelpGroup::ClipTools, HelpOrigin::Host,
     "Of every cycle frames, those at the offsets given.",
     {clipIn("clip", "the clip"),
      required("cycle", 'i', "1 or more", "the length of the cycle"),
      {"offset", 'i', false, true, "", "0 to cycle - 1", "the frames of each cycle that are kept, in the order given"}},
     CommonParams::None,
     "Frame n of the result is frame cycle × (n / k) + offset[n mod k] of the clip, with k offsets. "
     "`SelectEvery(2, 0)` keeps the even frames, `SelectEvery(3, 0, 1)` two of every three, "
     "`SelectEvery(2, 1, 0)` swaps the frames of each pair, and `SelectEvery(1, 0, 0)` shows every frame "
     "twice. A cycle the end of the clip cuts short gives its offsets up to the first that lies past the end. "
     "With the offsets in order, the frames are those FFmpeg's select filter keeps for the same test.",
     "TestClip().SelectEvery(2, 0)  # half the frames", nullptr},
    {"Reverse", HelpGroup::ClipTools, HelpOrigin::Host,
     "The frames from last to first.",
     {clipIn("clip", "the clip")},
     CommonParams::None, "", "TestClip().Reverse()", nullptr},
    {"AssumeFPS", HelpGroup::ClipTools, HelpOrigin::Host,
     "The same frames at another rate.",
     {clipIn("clip", "the clip"),
      named("numerator", 'i', "", "1 or more", "the rate's numerator; required"),
      named("denominator", 'i', "1", "1 or more", "the rate's denominator")},
     CommonParams::None,
     "Nothing but the rate changes: no frame is added or dropped.",
     "TestClip().AssumeFPS(30000, 1001)", nullptr},
    {"ExtractY", HelpGroup::ClipTools, HelpOrigin::Host,
     "The luma plane as a grey clip.",
     {clipIn("clip", "the clip")},
     CommonParams::None,
     "The grey clip has the plane's size and the clip's depth, range, rate and length; its samples are the "
     "plane's, shown without a copy. With ExtractU, ExtractV and CombinePlanes a mask made on one plane can serve another: a "
     "luma mask of a 4:2:0 clip, resized to the chroma size, becomes the mask of its chroma.",
     "ExtractY(TestClip()).px_edge()", nullptr},
    {"ExtractU", HelpGroup::ClipTools, HelpOrigin::Host,
     "The U plane as a grey clip.",
     {clipIn("clip", "a YUV clip")},
     CommonParams::None, "As ExtractY; a grey clip has no U plane and is refused.",
     "ExtractU(TestClip())  # 320x180 for a 640x360 4:2:0 clip", nullptr},
    {"ExtractV", HelpGroup::ClipTools, HelpOrigin::Host,
     "The V plane as a grey clip.",
     {clipIn("clip", "a YUV clip")},
     CommonParams::None, "As ExtractY; a grey clip has no V plane and is refused.", "ExtractV(TestClip())", nullptr},
    {"CombinePlanes", HelpGroup::ClipTools, HelpOrigin::Host,
     "Three grey clips as the planes of one YUV clip.",
     {clipIn("y", "the luma plane: a grey clip"), clipIn("u", "the U plane: a grey clip"),
      clipIn("v", "the V plane: a grey clip, the size of u")},
     CommonParams::None,
     "The format follows from the sizes: chroma planes of the luma's size make 4:4:4, of half its width 4:2:2, "
     "of half its width and height 4:2:0, of a quarter of its width 4:1:1; other sizes are an error. The "
     "three must have one depth, length and rate; the result has the luma clip's range and stream tags.",
     "src = TestClip()\nCombinePlanes(src.ExtractY().px_invert(), src.ExtractU(), src.ExtractV())", nullptr},
    {"PointResize", HelpGroup::ClipTools, HelpOrigin::Host,
     "Resized by the nearest sample.",
     kResizeParams({}),
     CommonParams::None, kResizeText, "TestClip().PointResize(1280, 720)", kZimg},
    {"BilinearResize", HelpGroup::ClipTools, HelpOrigin::Host,
     "Resized by bilinear interpolation.",
     kResizeParams({}),
     CommonParams::None, kResizeText, "TestClip().BilinearResize(320, 180)", kZimg},
    {"BicubicResize", HelpGroup::ClipTools, HelpOrigin::Host,
     "Resized by a bicubic filter of parameters b and c.",
     kResizeParams({named("b", 'f', "1/3", "", "the filter's b: its blur"),
                    named("c", 'f', "1/3", "", "the filter's c: its sharpness (b = 0, c = 0.5 is Catmull-Rom)")}),
     CommonParams::None,
     "b and c come after the size, before the source rectangle. FFmpeg's zscale with `filter=bicubic` and no "
     "parameters takes b = 0, c = 0.5: give `param_a` and `param_b` to compare.\n\n"
     "See `pellix help BilinearResize` for what all the resizers share.",
     "TestClip().BicubicResize(1280, 720, b=0, c=0.5)", kZimg},
    {"LanczosResize", HelpGroup::ClipTools, HelpOrigin::Host,
     "Resized by a Lanczos filter of some taps.",
     kResizeParams({}, named("taps", 'i', "3", "1 to 100", "the filter's lobes on each side")),
     CommonParams::None, kResizeText, "TestClip().LanczosResize(1920, 1080, taps=4)", kZimg},
    {"Spline36Resize", HelpGroup::ClipTools, HelpOrigin::Host,
     "Resized by a 6-tap spline filter.",
     kResizeParams({}),
     CommonParams::None, kResizeText, "TestClip().Spline36Resize(960, 540)", kZimg},
    {"ConvertToYV12", HelpGroup::ClipTools, HelpOrigin::Host,
     "The clip in 4:2:0, its chroma resampled.",
     {clipIn("clip", "the clip"), kChromaResample},
     CommonParams::None, kConvertText, "TestClip(format=\"444\").ConvertToYV12()", kZimg},
    {"ConvertToYV16", HelpGroup::ClipTools, HelpOrigin::Host,
     "The clip in 4:2:2, its chroma resampled.",
     {clipIn("clip", "the clip"), kChromaResample},
     CommonParams::None, kConvertText, "TestClip().ConvertToYV16()", kZimg},
    {"ConvertToYV24", HelpGroup::ClipTools, HelpOrigin::Host,
     "The clip in 4:4:4, its chroma resampled.",
     {clipIn("clip", "the clip"), kChromaResample},
     CommonParams::None, kConvertText, "TestClip().ConvertToYV24(chromaresample=\"spline36\")", kZimg},
    {"ConvertToY8", HelpGroup::ClipTools, HelpOrigin::Host,
     "The clip's luma alone, as a grey clip.",
     {clipIn("clip", "the clip")},
     CommonParams::None,
     "The samples are the luma's, as ExtractY gives them (and FFmpeg's extractplanes=y); a grey clip "
     "made into YUV by the other conversions gets the neutral chroma. The range is said as for the "
     "other conversions (limited when the clip does not say).",
     "TestClip().ConvertToY8().px_edge()", kZimg},
    {"ConvertBits", HelpGroup::ClipTools, HelpOrigin::Host,
     "The clip at another depth, 8 to 16 bits.",
     {clipIn("clip", "the clip"),
      named("bits", 'i', "", "8 to 16", "the depth wanted; required"),
      named("dither", 's', "\"none\"", "\"none\", \"ordered\", \"error_diffusion\"",
            "how a lower depth rounds: to the nearest, by a Bayer pattern, or by Floyd-Steinberg error diffusion")},
     CommonParams::None,
     "Limited range scales by powers of two (8-bit 235 is 10-bit 940, and back exactly), full range by the "
     "ratio of the largest values (255 is 1023); a clip whose range is unknown is taken as limited, as FFmpeg "
     "takes it, and the result says its range. A higher depth never dithers. The samples are zimg's, as "
     "FFmpeg's zscale gives them with the same dither.",
     "TestClip().ConvertBits(10)\nTestClip(bits=16).ConvertBits(8, dither=\"error_diffusion\")", kZimg},
};

// A row holds the word to ask for, a title, a one-line summary and the text. The rows of
// `kFunctions` refer to these words, as in `pellix help polish`, so renaming a topic means
// changing those texts too. The texts are Markdown: a bar inside a table cell is escaped, or it
// would end the cell, and a blank line (two line feeds) separates a table from the paragraph after
// it. The topic `common` describes by hand the parameters that `commonParams` lists, so a change
// to either has to be made in both.
const std::vector<HelpTopic> kTopics = {
    {"polish", "The polish language", "The words of px_lut's and px_lutxy's expressions.",
     "Words separated by spaces (a tab is part of a word), every operator after its operands: `'3 2 -'` is 1. "
     "The words:\n\n"
     "| words | meaning |\n"
     "|---|---|\n"
     "| `+ - * / ^` | arithmetic on doubles (`/` by 0 gives an infinity, 0/0 NaN; `^` is `pow`) |\n"
     "| `%` | remainder of a + 0.5 and b + 0.5, each truncated toward zero to a 32-bit integer, with the sign of "
     "a (`'-7.6 3 %'` is -1); NaN when the divisor becomes 0 (b from -1.5 to 0.5, -1 included), for "
     "-2147483648 rem -1, and when an operand does not fit in 32 bits |\n"
     "| `== != <= < >= >` | 1 when true, **-1** when false |\n"
     "| `& \\| &!` and `°` | and, or, and-not, exclusive or; a value is true when it is > 0 (NaN never is); 1 or "
     "-1. `°` is the UTF-8 degree sign (the bytes C2 B0, as typed or copied from here) or the single byte 0xB0 "
     "(the sign in Windows-1252) |\n"
     "| `?` | `a b c ?` is b when a > 0, else c |\n"
     "| `abs cos sin tan log exp atan acos asin` | functions of one operand (radians) |\n"
     "| `x`, `y` (px_lutxy only), `pi` | the samples, and 3.1415927 |\n"
     "| anything else | a number: its leading decimal (`'12ab'` is 12, `'1e2'` and `'1d2'` 100, `'X'` 0), with a "
     "warning unless the whole word is one (below) |\n\n"
     "Evaluation starts from the last word, so words in front of the last complete expression are never read "
     "(`'5 x'` is x). An expression whose operators lack operands has no value, and the lookup filters refuse "
     "it. Evaluation uses an explicit stack, so an expression of any length (100,000 words and more) neither "
     "overflows nor costs more than its length per entry. `px_polish` writes these texts from infix ones.\n\n"
     "A word that is not a number, an operator, a function or a variable keeps the value it has always had, "
     "since stored scripts may rely on it, but it is most often a typo (`\"x 2 **\"` is a black picture), so the "
     "filter names it once, on standard error, with the place of the call: `pellix: masks.pxs:4:8: warning: "
     "px_lut : expr \"x 2 **\": the word \"**\" is not a number, an operator or a variable, and counts as 0`. The "
     "module hands its warnings to the host through a sink the host offers (`pellix_warning_sink`, found by "
     "name as the trace sink is; without one the module writes `warning: ...` to standard error itself), and "
     "the runner always shows them, each once per run."},
    {"expr", "px_expr's expressions", "The words of px_expr, beyond px_lutxy's.",
     "Polish words as for `px_lut` (`pellix help polish`), every operator after its operands, with the same "
     "meaning and the same arithmetic on doubles, and these besides:\n\n"
     "| words | meaning |\n"
     "|---|---|\n"
     "| `x y z a b ... w` | the sample of the first, second, third, fourth ... 26th clip at this place |\n"
     "| `x[-1,0]`, `y[2,-3]` | the sample of that clip 1 column left, or 2 right and 3 up: column and row "
     "offsets from -16 to 16; past the plane's edge the edge sample repeats |\n"
     "| `sqrt` | square root (NaN below 0) |\n"
     "| `min`, `max` | `a b min` is a when a < b, else b; a NaN operand is passed over for the other one |\n"
     "| `clamp` | `v lo hi clamp` is `v lo max hi min` |\n"
     "| `round`, `floor`, `trunc` | to an integer: halves away from zero, down, toward zero |\n"
     "| `dup`, `swap` | a copy of the top value; the two top values exchanged |\n"
     "| `N` | the frame number |\n"
     "| `X`, `Y`, `width`, `height` | the sample's column and row in its plane, the plane's size (chroma planes "
     "are smaller) |\n"
     "| `maxvalue` | the largest sample value: 255 at 8 bits, 2^b - 1 at b bits |\n\n"
     "From 9 to 15 bits a sample word above the largest value (which only a damaged or foreign file holds) "
     "is read as the largest. The compiled code works on integer lanes where every value the expression "
     "computes is a multiple of 1 / 2^s small enough for them (samples, such numbers, `+ - *`, `/` by a power "
     "of two, `abs min max clamp`, the comparisons and logic words, `? floor trunc round dup swap`), else on "
     "doubles; both give the plain evaluation's samples exactly.\n\n"
     "Words are separated by spaces, tabs and line ends. Evaluation runs from the first word to the last and "
     "must leave exactly one value. Anything else is refused when the filter is created, with the word and "
     "its place: an unknown word (a number must be the whole word: `12ab` is refused), a clip the call does "
     "not give, an operator without its operands, an expression that leaves several values or none, more than "
     "65,536 words, a stack of more than 1,024 values. The rectangle (`offX`, `offY`, `w`, `h`) limits what is "
     "written, not what is read: relative reads see the samples around it, and `X` and `Y` count from the "
     "plane's corner."},
    {"coordinates", "Coordinate texts", "The neighbourhoods of px_expand and px_inpand.",
     "Integers read in pairs (dx, dy), dx to the right and dy downwards, separated by any of space ( ) , ; and "
     "the full stop, so `\"1 0 -1 0\"` and `\"(1,0);(-1,0)\"` are the same two neighbours. Each word is read as a "
     "number and truncated toward zero (a full stop separates, so `1.5` is the two integers 1 and 5, and values "
     "beyond the 32-bit range are held at its ends); an odd last integer is ignored. A word that is not a "
     "number is refused by px_expand and px_inpand, as a typo of a mode's name. (0, 0) counts only when listed: "
     "with `mode=\"1 0\"` and no limit, every sample takes its right neighbour's value. A text without any "
     "complete pair (`\"\"`, `\"5\"`) leaves the processed planes as they were.\n\n"
     "The shape generators return such texts, \"dx dy \" for every point, column by column from left to right "
     "and each column from top to bottom:\n\n"
     "| function | points (dx, dy) with -h <= dx <= h, -v <= dy <= v and |\n"
     "|---|---|\n"
     "| `px_square(radius=1)` | all of them (h = v = radius) |\n"
     "| `px_rectangle(hor_radius=1, ver_radius=1)` | all of them |\n"
     "| `px_circle(radius=1)` | dx² + dy² <= radius² |\n"
     "| `px_diamond(radius=1)` | \\|dx\\| + \\|dy\\| <= radius |\n"
     "| `px_ellipse(hor_radius=1, ver_radius=1)` | dx² v² + dy² h² <= h² v² |\n"
     "| `px_losange(hor_radius=1, ver_radius=1)` | v \\|dx\\| + h \\|dy\\| <= h v |\n\n"
     "The conditions are exact for every radius; a negative radius gives `\"\"`, radii of 0 the single point "
     "`\"0 0 \"`. A shape whose text would pass 64 MiB (a circle of radius 1518 or more, a square of 1340 or "
     "more) fails the call, e.g. `px_circle : the shape of radius 100000 would need a text of more than 64 "
     "MiB`."},
    {"common", "Common parameters", "Y, U, V, the rectangle and the processor switches.",
     "Every filter of the module ends with the same thirteen parameters:\n\n"
     "| name | default | meaning |\n"
     "|---|---|---|\n"
     "| `Y`, `U`, `V` | 3, 1, 1 (`px_merge`: 3, 2, 2) | per plane: 1 leave, 2 copy from the first source, 3 "
     "process, 4 copy from the second source, any other v fills with (-v) mod 256 |\n"
     "| `offX`, `offY`, `w`, `h` | 0, 0, -1, -1 | the luma rectangle to work on (negative sizes: the whole plane); "
     "a rectangle reaching past the edge is cut there |\n"
     "| `mmx`, `isse`, `sse2`, `sse3`, `d3now`, `d3now2` | true (sse3 false) | processor features the call may "
     "use; `sse2` also allows SSSE3, SSE4.1, AVX2 and AVX-512 (docs/performance.md, Processor levels) |\n\n"
     "Two consequences that surprise:\n\n"
     "- An offset that is negative, or lies past the picture (`offX` above the width, `offY` above the height), "
     "becomes 0; it is not an error. So `px_invert(offX=100)` on a 16-wide clip inverts the whole plane, and "
     "`px_invert(offX=-4, w=4)` the first four columns. A size that is negative or larger than the picture "
     "becomes the picture's.\n"
     "- The filters that make a new frame (`px_expand`, `px_inpand`, `px_inflate`, `px_deflate`, "
     "`px_convolution`, `px_edge`, `px_hysteresis`, `px_mappedblur`) leave the planes in \"leave\" mode (1, the "
     "default of `U` and `V`) as the host's new frame has them: chroma 128 (grey), luma 0, not the source's "
     "planes. Give `U=2, V=2` to keep the source's chroma. The in-place filters (`px_lut`, `px_invert`, "
     "`px_binarize`, `px_merge`, `px_logic`, `px_lutxy`, `px_motion`) keep the first clip's planes in that "
     "mode."},
    {"formats", "Pixel formats", "The planar formats, their names and the sizes they take.",
     "Every filter works on the five 8-bit planar formats, and each plane comes out exactly as the same call "
     "gives on a grey clip holding only that plane, with the rectangle derived for it (the one cross-plane link "
     "stays: `px_motion`'s chroma follows the luma's scene decision).\n\n"
     "| format | host name | script `format=` | YUV4MPEG2 tag | chroma planes | size rule |\n"
     "|---|---|---|---|---|---|\n"
     "| 4:2:0 | YV12 | `\"420\"` | `C420jpeg`, `C420paldv`, `C420mpeg2`, `C420`, none | half width, half height | even width and height |\n"
     "| 4:2:2 | YV16 | `\"422\"` | `C422` | half width, full height | even width |\n"
     "| 4:4:4 | YV24 | `\"444\"` | `C444` | full size | any |\n"
     "| 4:1:1 | YV411 | `\"411\"` | `C411` | quarter width, full height | width a multiple of 4 |\n"
     "| grey | Y8 | `\"grey\"` | `Cmono` | none | any |\n\n"
     "Each has deep twins of 9 to 16 bits (`bits=` of the sources: `TestClip(format=\"444\", bits=12)`), samples "
     "of 0 to 2^bits - 1 in two bytes: host names `YUV420P10`, `YUV422P12`, `YUV444P16`, `YUV411P10`, `Y16`, "
     "..., YUV4MPEG2 tags `C420p10`, `C422p12`, `C444p16`, `C411p10`, `Cmono16`, ... (docs/video.md says which "
     "FFmpeg reads). A depth written into the format's name (`\"420p10\"`) is refused with that advice; "
     "floating-point samples and more than 16 bits are refused wherever a format comes in, with the list of "
     "what is taken.\n\n"
     "The depth rule of the filters: at b bits (9 to 16) a sample is 0 to max = 2^b - 1, and every value a "
     "filter takes that is a sample (a threshold, a limit, a fill value, the constant of a negative plane mode, "
     "a map or mask value) is read in the clip's own range: `U=-512` fills a 10-bit plane with 512, its grey. A "
     "default that is a sample value scales with the depth: 255 becomes max, 256 becomes 2^b, 128 becomes "
     "2^(b-1), any other v becomes v × 2^(b-8). Each filter's rule is its 8-bit rule with its constants scaled "
     "the same way, so that at 8 bits it is the 8-bit rule exactly; the rule at depth is in each filter's "
     "entry. `px_invert`, `px_binarize`, `px_merge`, `px_logic`, `px_expand`, `px_inpand`, `px_inflate`, "
     "`px_deflate`, `px_convolution`, `px_hysteresis`, `px_motion`, `px_edge` and `px_mappedblur` take 9 to "
     "16 bits; the other filters take 8-bit clips and refuse a deeper one, saying so. The clips of one call "
     "must have one depth. A deep clip "
     "given by a host that does not announce deep samples (`HOST_DEEP_SAMPLES`) is refused, never misread.\n\n"
     "The chroma rectangle holds the chroma samples from `offX >> s` up to, not including, `(offX + w) >> s`, "
     "with s the format's horizontal shift (1 for 4:2:0 and 4:2:2, 2 for 4:1:1, 0 for 4:4:4), and likewise for "
     "rows; for 4:2:0 this is the rule the filters always had. On a grey clip the `U` and `V` modes are "
     "accepted and ignored. A clip of a size its format cannot hold is refused naming the rule; the clips of a "
     "filter that takes several must share format and size, and the message names both (`px_logic : the second "
     "clip is 8x4 YV24 (4:4:4) but the first clip is 8x4 YV12 (4:2:0)`). `pellix eval` names the format and "
     "depth: `clip: 320x240 YUV 4:2:2 8-bit, ...`, `YUV 4:2:0 10-bit`, or `grey 16-bit`.\n\n"
     "Sizes of 4:2:0 clips must be even, in the sources and in `TestClip` and `BlankClip` alike: each chroma "
     "sample covers two by two luma samples, and the filters' chroma rectangle is half the luma one, so an odd "
     "last column or row would have a chroma sample for half of it that no filter treats like the rest. Such a "
     "clip is refused when it is opened, e.g. `BlankClip: 4:2:0 needs an even width and height, not 15x16`; "
     "crop or scale to even sizes first, or use 4:4:4."},
};

// One row for each group that the function rows name, in the order in which the sections of
// `kFunctions` stand. Functions are tied to a group by the enum value in their row and not by
// position, so a function may be moved inside its table freely, but a new group value needs a row
// here to have a title and an introduction.
const std::vector<HelpGroupInfo> kGroups = {
    {HelpGroup::Masks, "Masks",
     "The module's filters: they build masks from pictures, reshape and combine them, and apply them. Each "
     "ends with the common parameters (`pellix help common`)."},
    {HelpGroup::ShapesAndExpressions, "Shapes and expressions",
     "The module's functions that return text: the polish expressions of the lookup tables, and the "
     "neighbourhoods of the morphology filters."},
    {HelpGroup::Sources, "Sources", "The runner's own functions that make clips: files, pipes and synthetic pictures."},
    {HelpGroup::ClipTools, "Clip tools",
     "The runner's functions that arrange, cut, select and convert clips. They take every format and depth "
     "the runner does; their names and arguments follow the conventions scripts for this plug-in interface "
     "use."},
};

}  // namespace

// Turns the one-letter type of a parameter row into the word shown to a reader. The letters are
// the same ones that `paramTypes` writes into the type string, so a new letter used in a row needs
// a case here as well. The results are string literals: they stay valid for the whole run and the
// caller must not free them.
const char* helpTypeName(char type) {
    // The match is on the exact character, so letters are lower case in the rows. The variadic
    // mark is not part of the type: a list of clips has the type 'c' like a single clip, and a
    // caller that wants to show that it repeats has to look at the row's variadic flag.
    switch (type) {
        // Clips are the arguments made by `clipIn` and `clips`, which set this letter themselves,
        // so no row has to spell it out. They are positional in every row of the table, which is
        // why the letter never follows a bracketed name in a type string.
        case 'c': return "clip";
        // Besides counts and sizes this covers thresholds, plane modes and the colours of
        // `AddBorders`, whose defaults are shown in the script's hexadecimal form, `$000000`. The
        // word says only how the value is passed; its range is in the row's own text.
        case 'i': return "int";
        // In the table only the resizers have such parameters: the edges of the source rectangle,
        // which may have fractions, and `b` and `c` of `BicubicResize`. Their target size is an
        // integer, so the two kinds are mixed within one call.
        case 'f': return "float";
        // Strings also carry whole small languages, namely expressions, kernels and coordinate
        // texts. The type word cannot tell these apart, so the rows name the kind of text in their
        // values and point to the topic that explains it.
        case 's': return "string";
        // Used for `upper` of `px_binarize` and for the six processor switches that `commonParams`
        // adds. Their defaults are the words `true` and `false` in the row, as a script writes
        // them.
        case 'b': return "bool";
        // A letter without a case gives this neutral word in place of a null pointer, so the
        // caller can print the result without a test. The price is that a mistyped letter in a row
        // shows up only as an odd word in the help, and unchanged in the type string.
        default: return "value";
    }
}

// Gives the table itself and not a copy, in the order of the rows, which is also the order a
// listing would show. The reference is good for the rest of the run, since the vector is constant.
// It must not be used from the initialiser of a global object in another source file, as the order
// between files is not fixed and the table may not be built yet.
const std::vector<FunctionHelp>& functionHelp() { return kFunctions; }
// The same terms as for `functionHelp`: a constant table, owned here, and not to be read before
// `main` from another source file's globals. Topics and functions are kept apart, so a full list
// of the words a user can ask for needs both tables.
const std::vector<HelpTopic>& helpTopics() { return kTopics; }
// Holds titles and introductions only. To print a group with its functions a caller walks these
// rows and, for each, picks the rows of `functionHelp` whose group has the same value; nothing
// here links the two directly.
const std::vector<HelpGroupInfo>& helpGroups() { return kGroups; }

// Finds the row of one function. How names are compared is left to `sameName`, so that help
// follows the same rule as the other users of that function and not one of its own. The result
// points into `kFunctions`: it stays valid for the run, belongs to the table and must not be
// deleted.
const FunctionHelp* findFunctionHelp(const std::string& name) {
    // A plain walk from the first row, which is enough for a table this small that is searched
    // when a user asks for help. The loop variable has to be a reference: with a copy, the address
    // returned below would be that of a local row that is gone once the function returns.
    for (const FunctionHelp& f : kFunctions)
        if (sameName(f.name, name)) return &f;
    // Null is the normal answer for a name that is not a function, the name of a topic among them,
    // and not an error. The caller has to test for it before reading a member, and may go on to
    // `findHelpTopic` with the same word.
    return nullptr;
}

// The counterpart of `findFunctionHelp` for topics, with the same comparison and the same
// ownership. The two are separate searches, so a command that takes either kind of word decides by
// the order of its calls which one wins if a function and a topic were ever given the same name.
const HelpTopic* findHelpTopic(const std::string& name) {
    // Only the short word of a topic is compared, not its title: `expr` is a name here, while
    // "px_expr's expressions" is only shown. By reference again, since the address of the row
    // outlives the loop.
    for (const HelpTopic& t : kTopics)
        if (sameName(t.name, name)) return &t;
    // An empty name ends here as well as an unknown one, unless `sameName` should count it as
    // equal to a topic's name; no topic has an empty name. No message is made, so saying what was
    // not found is left to the caller, who also knows whether the function table has been tried.
    return nullptr;
}

// Builds the parameters that every filter of the module ends with. The three kinds that have them
// differ in one thing only, the default of `U` and `V`; names, order and the other defaults are
// the same. A fresh list is made on each call, so the caller may change or extend it without
// touching the tables.
std::vector<ParamHelp> commonParams(CommonParams kind) {
    // Functions that return text and the runner's own functions have no planes to choose and no
    // processor switches. The empty list lets `allParams` append it without a special case, so for
    // them the full list equals the row's own.
    if (kind == CommonParams::None) return {};
    // The default chroma mode by kind: `px_merge` copies the first clip's chroma ("2"), `px_expr`
    // computes every plane ("3"), and a standard filter such as `px_invert` leaves it ("1"). The
    // conditionals are read from left to right, and "1" is what remains for any kind not named, so
    // a new kind whose default differs has to be added in front of it. The local is only a
    // pointer; the literal it points to outlives the call, so the returned rows may keep it.
    const char* const chroma = kind == CommonParams::Merge ? "2" : kind == CommonParams::AllPlanes ? "3" : "1";
    // One text for the three plane modes, so they cannot drift apart. The last part traced:
    // `Y=-128` fills the plane with 128, `Y=0` with 0, and `Y=5`, which is no mode, with -5 mod
    // 256, that is 251. This is the 8-bit form; the topic `formats` tells how a negative mode is
    // read on a deeper clip, where `U=-512` fills a 10-bit plane with 512.
    const char* const modes = "1 leave, 2 copy the first clip, 3 process, 4 copy the second clip, other v fill with (-v) mod 256";
    // The order is the order of the arguments at the end of a call and of the type string, so a
    // new parameter goes last or shifts the ones behind it for scripts that give them by place.
    // The topic `common` speaks of thirteen, which is the number of rows here. The rectangle is in
    // luma samples on every plane: on 4:2:0, `offX=101` and `w=50` cover the chroma columns from
    // 101 >> 1 = 50 up to, not including, 151 >> 1 = 75.
    return {named("Y", 'i', "3", modes, "what happens to the luma plane"),
            named("U", 'i', chroma, modes, "what happens to the U plane"),
            named("V", 'i', chroma, modes, "what happens to the V plane"),
            named("offX", 'i', "0", "", "the rectangle's left edge, in luma samples"),
            named("offY", 'i', "0", "", "the rectangle's top edge, in luma rows"),
            named("w", 'i', "-1", "negative: the whole width", "the rectangle's width"),
            named("h", 'i', "-1", "negative: the whole height", "the rectangle's height"),
            named("mmx", 'b', "true", "", "MMX routines allowed"),
            named("isse", 'b', "true", "", "integer-SSE routines allowed"),
            named("sse2", 'b', "true", "", "SSE2 routines allowed, and SSSE3, SSE4.1, AVX2 and AVX-512"),
            named("sse3", 'b', "false", "", "SSE3 routines allowed"),
            named("d3now", 'b', "true", "", "3DNow! routines allowed"),
            named("d3now2", 'b', "true", "", "extended 3DNow! routines allowed")};
}

// The complete list a call can use: the function's own parameters first, then the common ones of
// its kind. For `px_invert` that makes 1 + 13 = 14 rows, for `px_merge` 3 + 13 = 16, and for
// `Trim` just its own three. `paramTypes` is built on it, while `signatureOf` uses the row's own
// list on purpose, to stay short.
std::vector<ParamHelp> allParams(const FunctionHelp& f) {
    // A copy, because the row belongs to a constant table and the common parameters are appended
    // to it. Copying also leaves the result independent of `f`, which may be a row the caller has
    // made itself.
    std::vector<ParamHelp> out = f.params;
    // The list that `commonParams` returns is a temporary, and the range-based loop keeps it alive
    // until its last step because it is the range itself. Taking a member or an element of it
    // inside the loop's head would lose that guarantee in older language standards.
    for (const ParamHelp& p : commonParams(f.common)) out.push_back(p);
    // The common rows are always the last thirteen when there are any, and nothing in a row marks
    // it as common. A caller that wants to show them apart has to split the list at
    // `f.params.size()`.
    return out;
}

// Writes the parameters as a compact type string: one letter for each, a bracketed name in front
// of the letter where it may be given by name, and a plus after it where it repeats. `Trim` gives
// `c[first]i[last]i`, `SelectEvery` gives `cii+`, and `px_square` gives `[radius]i`. Defaults,
// ranges and meanings do not appear, so two functions with different defaults can have the same
// string.
std::string paramTypes(const FunctionHelp& f) {
    // Stays empty for a function without any parameters, which is a valid type string and not a
    // sign of failure. There are no separators between the entries: the brackets and the single
    // letters are enough to tell where one ends.
    std::string out;
    // Runs over the common parameters too, in contrast to `signatureOf`. `px_invert` therefore
    // gives `c[Y]i[U]i[V]i[offX]i[offY]i[w]i[h]i` followed by the six processor switches as
    // `[mmx]b` and so on. The temporary list lives as long as the loop.
    for (const ParamHelp& p : allParams(f)) {
        // Only named parameters show their name; a positional one is known by its place, and its
        // name in the row serves the help text alone. Renaming a positional row thus leaves the
        // type string as it is, and renaming a named one changes it. The first piece is made a
        // `std::string` because two character pointers cannot be added.
        if (p.named) out += std::string("[") + p.name + "]";
        // Written for every parameter, named or not, so the number of these letters outside the
        // brackets is the number of parameters. The letter is appended as a single character and
        // is not checked against the ones `helpTypeName` knows.
        out += p.type;
        // The mark has to follow the letter it belongs to: `px_expr` starts `c+[expr]s`, a list of
        // clips and then the named texts. In the table, where a repeated parameter is followed by
        // others, those are named ones, so it stays clear where the list of clips ends.
        if (p.variadic) out += "+";
    }
    // The result is a plain value built anew on each call. For a function with common parameters
    // it ends in `[d3now2]b`, the last row of `commonParams`, whatever the kind, since the kinds
    // differ only in defaults.
    return out;
}

// Writes the call as a reader would see it at the head of a help page, with the common parameters
// cut down to dots. `Trim` gives `Trim(clip, first=0, last=0)`, `px_square` gives
// `px_square(radius=1)`, and `px_merge` gives `px_merge(clip1, clip2, mask, ...)`. It is meant for
// reading: a default such as `length/2` is shown as the formula it is, so the line is not always a
// call that would run.
std::string signatureOf(const FunctionHelp& f) {
    // The name is taken from the row and not from what the user typed, so the spelling shown is
    // the table's even if `sameName` accepted another one. The conversion to `std::string` is
    // needed for the same reason as in `paramTypes`.
    std::string out = std::string(f.name) + "(";
    // Remembers whether anything has been written after the opening parenthesis. It is used twice:
    // for the commas inside the loop, and after it for the dots, which need a comma in front of
    // them only if some parameter came before.
    bool first = true;
    // Goes over the row's own list, not over `allParams`. With the latter, every filter of the
    // module would show thirteen more entries that are the same each time, and the dots below
    // would then stand for nothing.
    for (const ParamHelp& p : f.params) {
        // The separator goes in front of each parameter but the first, so none is left hanging
        // before the closing parenthesis and the dots can follow the last one in the same way.
        out += first ? "" : ", ";
        // Cleared here, before the name is written, and never set again within the call. A row
        // with an empty parameter list leaves it true, and the code after the loop relies on that.
        first = false;
        // The bare name is shown for positional and named parameters alike, without brackets. A
        // reader therefore tells an argument that must be given by the lack of a default after it,
        // with the exception of named rows whose default is empty.
        out += p.name;
        // The default is added only when its text is not empty, which is read from its first
        // character, so the pointer must not be null. The flag is tested first, and a positional
        // row never gets that far. `AssumeFPS` shows both cases: `AssumeFPS(clip, numerator,
        // denominator=1)`, where the numerator has no default to give.
        if (p.named && *p.defaultValue) out += std::string("=") + p.defaultValue;
        // A repeated parameter is written twice, the second time with dots: `StackHorizontal(clip,
        // clip...)` and `SelectEvery(clip, cycle, offset, offset...)`. The comma is part of this
        // piece, as the separator above is written once per row and not once per name.
        if (p.variadic) out += ", " + std::string(p.name) + "...";
    }
    // The dots stand for the thirteen common parameters and appear for every kind but `None`, so
    // `px_invert` reads `px_invert(clip, ...)` while `Reverse` reads `Reverse(clip)`. A filter
    // with no parameters of its own would give just the dots between the parentheses, without a
    // leading comma. The default plane modes, in which the kinds differ, are not visible here;
    // `commonParams` has them.
    if (f.common != CommonParams::None) out += first ? "..." : ", ...";
    // Closes the parenthesis in every case, so a row without own or common parameters gives the
    // name and an empty pair.
    return out + ")";
}

}  // namespace PellixHost
