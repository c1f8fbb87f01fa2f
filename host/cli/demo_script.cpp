/*
 * Holds the demo script as one string constant, compiled in so that it needs no file on disk.
 */
#include "host/cli/demo_script.h"

namespace PellixHost {

// The raw literal keeps quotes and newlines as typed but ends at the first parenthesis followed
// directly by a double quote, so no script string may end in a closing parenthesis. The lookup
// expression keeps 0 and 255 fixed and lifts the middle: 64 gives about 128.
const char* const kDemoScript = R"(# The Pellix demo: masks built from a synthetic clip, and one of them applied.
# Run it yourself with: pellix run demo.pxs -o demo.y4m
src = TestClip(width=320, height=180, length=40)

# Edges: a strict and a loose edge mask; hysteresis keeps the loose edges that touch strict ones.
strong = src.px_edge("sobel", thY1=40, thY2=40)
weak   = src.px_edge("sobel", thY1=8, thY2=8)
edges  = px_hysteresis(strong, weak)

# Morphology: grow the edges by a circle of radius 2, then soften them.
halo = edges.px_expand(mode=px_circle(2)).px_inflate()

# Motion against the previous frame. A frame whose mean luma change exceeds thT (the scene cut
# at frame 20) is taken for a cut and filled with 0.
moving = src.px_motion(thY1=6, thY2=24, thT=40, U=-128, V=-128)

# A lookup table from an infix expression: brighten the picture...
bright = src.px_lut(expr=px_polish("255*(x/255)^0.5"))
# ...and apply it only around the edges.
result = px_merge(bright, src, halo)

StackVertical(StackHorizontal(src, edges), StackHorizontal(moving, result))
)";

}  // namespace PellixHost
