// The comparison harness: runs a filter call through the loaded module under every processor
// level, on every planar format, on planes of several sizes and pitches and on several
// rectangles, with guard bytes around every plane, and checks that every level gives the plain
// level's bytes everywhere in the frame (row padding included) and writes nothing outside a plane.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/module_host.h"

namespace PellixTest {

struct ProcessorLevel {
    const char* name;  // the last level added
    long flags;        // CPUF_* bits the host reports
};
// "none", then each row of the module's table of levels added to the ones before it, for the
// levels whose kernels this machine can run.
const std::vector<ProcessorLevel>& processorLevels();

// The bytes of every plane of every checked frame, padding included, and whether the guards
// around the planes held.
struct FrameBytes {
    std::vector<std::vector<uint8_t>> planes;
    bool guardsIntact = true;
};

// The core: produce(flags) for every level, compared with the plain level. Adds a test failure
// naming `context`, the level and the first differing byte.
void expectSameAcrossLevels(const std::function<FrameBytes(long flags)>& produce, const std::string& context);

// 8 bits, then the depths the 16-bit kernels are proven at.
inline const std::vector<int> kProvenDepths = {8, 9, 10, 12, 16};

struct Rect {
    int offX, offY, w, h;
};

struct CompareOptions {
    // Luma sizes: widths that are and are not multiples of 8 and of 4, and small heights. Each
    // format runs those its size rule allows, then formatSizes(format).
    std::vector<std::pair<int, int>> sizes = {{8, 2},   {16, 2},  {20, 4},  {24, 6},  {36, 6},
                                              {64, 8},  {72, 10}, {130, 8}, {144, 12}};
    std::vector<ColorFormat> formats{std::begin(kPlanarFormats), std::end(kPlanarFormats)};
    // Each format runs at these bits per sample (withBits); deeper than 8 the default inputs are
    // masks of 0 and max, five levels from 0 to max, and random samples, frame by frame.
    std::vector<int> depths = {8};
    std::vector<int> extraPitches = {0, 40};
    // false: only the whole frame (for calls that set the rectangle themselves).
    bool varyRectangles = true;
    // The input of clip `clip`, frame `frame`; default: random bytes with a seed from all five.
    std::function<Image(int width, int height, int clip, int frame, ColorFormat format)> source;
    int frames = 3;  // frames per input clip; every output frame is checked
    int clips = 0;   // input clips; 0: as many as the function's leading clip parameters
};

// The rectangles tried on a width x height frame: the whole frame, an inner one of a width that is
// a multiple of 8 that ends on the last row, one sample wide, odd offsets, one starting and ending
// inside 4:1:1 chroma samples, and one reaching past the right and bottom edges.
std::vector<Rect> rectanglesFor(int width, int height);

// The small sizes each format adds to the shared ones: the smallest (one chroma sample), and
// sizes whose chroma planes have odd widths and heights (odd luma for 4:4:4 and grey).
std::vector<std::pair<int, int>> formatSizes(ColorFormat format);

// Runs `function` with its leading clip arguments built by the harness, then `positional` and
// `named`, and compares every level with plain.
void compareLevels(const std::string& function, const std::vector<AVSValue>& positional = {},
                   const std::vector<NamedArg>& named = {}, const CompareOptions& options = {});

}  // namespace PellixTest
