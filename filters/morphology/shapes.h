// The shape generators: script functions that return the coordinate text of a usual
// neighbourhood, for the mode of px_expand and px_inpand.
#pragma once

#include <cstdint>
#include <string>

#include "interface/plugin_interface.h"

namespace Pellix {

enum class Shape { Losange, Rectangle, Ellipse, Square, Circle, Diamond };

// Whether (dx, dy) belongs to the shape of horizontal radius h and vertical radius v (circle,
// diamond and square are called with h = v). Exact for |dx| <= h, |dy| <= v up to the radii
// that shapeTextSize accepts.
bool shapeHolds(Shape shape, int64_t h, int64_t v, int64_t dx, int64_t dy);

// Texts longer than this are refused: a radius of 100000 would otherwise ask for hundreds of
// gigabytes.
inline constexpr uint64_t kShapeTextLimit = uint64_t(64) << 20;

// The exact length of the shape's text, or kShapeTextLimit + 1 when it would be longer than the
// limit. Negative radii give 0.
uint64_t shapeTextSize(Shape shape, int32_t h, int32_t v);

// "dx dy " for every point, columns from left to right, each from top to bottom. Call only for
// radii whose shapeTextSize is within the limit.
std::string shapeText(Shape shape, int32_t h, int32_t v);

AVSValue px_losange(AVSValue args, void* userData, IScriptEnvironment* env);
AVSValue px_rectangle(AVSValue args, void* userData, IScriptEnvironment* env);
AVSValue px_ellipse(AVSValue args, void* userData, IScriptEnvironment* env);
AVSValue px_square(AVSValue args, void* userData, IScriptEnvironment* env);
AVSValue px_circle(AVSValue args, void* userData, IScriptEnvironment* env);
AVSValue px_diamond(AVSValue args, void* userData, IScriptEnvironment* env);

}  // namespace Pellix
