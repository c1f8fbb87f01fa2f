#include "filters/morphology/shapes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "framework/string_results.h"

namespace Pellix {

bool shapeHolds(Shape shape, int64_t h, int64_t v, int64_t dx, int64_t dy) {
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    switch (shape) {
        case Shape::Square:
        case Shape::Rectangle: return true;
        case Shape::Circle: return dx * dx + dy * dy <= h * h;
        case Shape::Diamond: return ax + ay <= h;
        case Shape::Ellipse: return dx * dx * v * v + dy * dy * h * h <= h * h * v * v;
        case Shape::Losange: return v * ax + h * ay <= h * v;
    }
    return false;
}

namespace {

// Every column of every shape is the run of dy from -k to k for some k in 0..v, because each
// condition holds at dy = 0 for |dx| <= h and weakens as |dy| grows. The estimate only saves
// steps; the exact condition decides.
int64_t columnReach(Shape shape, int64_t h, int64_t v, int64_t dx) {
    const int64_t ax = std::llabs(dx);
    double estimate = static_cast<double>(v);
    switch (shape) {
        case Shape::Square:
        case Shape::Rectangle: break;
        case Shape::Circle: estimate = std::sqrt(static_cast<double>(h * h - dx * dx)); break;
        case Shape::Diamond: estimate = static_cast<double>(h - ax); break;
        case Shape::Ellipse:
            if (h > 0) estimate = static_cast<double>(v) * std::sqrt(1.0 - double(dx) * double(dx) / (double(h) * double(h)));
            break;
        case Shape::Losange:
            if (h > 0) estimate = static_cast<double>(v * (h - ax) / h);
            break;
    }
    int64_t k = std::clamp(static_cast<int64_t>(estimate), int64_t(0), v);
    while (k > 0 && !shapeHolds(shape, h, v, dx, k)) --k;
    while (k < v && shapeHolds(shape, h, v, dx, k + 1)) ++k;
    return k;
}

uint64_t decimalLength(int64_t n) {
    uint64_t length = n < 0 ? 2 : 1;
    for (uint64_t a = static_cast<uint64_t>(std::llabs(n)); a >= 10; a /= 10) ++length;
    return length;
}

// The characters of "dy " for dy from -k to k.
uint64_t runLength(int64_t k) {
    uint64_t digits = 0;  // of 1..k
    for (int64_t p = 1; p <= k; p *= 10) digits += static_cast<uint64_t>(k - p + 1);
    return 2 * digits + static_cast<uint64_t>(k)  // both signs, and the minus signs
           + 1                                    // "0"
           + static_cast<uint64_t>(2 * k + 1);    // the spaces
}

}  // namespace

uint64_t shapeTextSize(Shape shape, int32_t h32, int32_t v32) {
    if (h32 < 0 || v32 < 0) return 0;
    const int64_t h = h32, v = v32;
    // Every shape holds the losange of its radii: the two axes, and at least 2hv - 2h - 1 points
    // in all. Each point takes four characters at least, so a shape beyond these counts is
    // refused before any product of the radii could leave 64 bits.
    const int64_t maxPoints = static_cast<int64_t>(kShapeTextLimit / 4);
    if (2 * h + 1 > maxPoints || 2 * v + 1 > maxPoints || 2 * h * v - 2 * h - 1 > maxPoints)
        return kShapeTextLimit + 1;
    uint64_t size = 0;
    for (int64_t dx = -h; dx <= h; ++dx) {
        const int64_t k = columnReach(shape, h, v, dx);
        size += static_cast<uint64_t>(2 * k + 1) * (decimalLength(dx) + 1) + runLength(k);
        if (size > kShapeTextLimit) return kShapeTextLimit + 1;
    }
    return size;
}

std::string shapeText(Shape shape, int32_t h32, int32_t v32) {
    std::string text;
    if (h32 < 0 || v32 < 0) return text;
    text.reserve(shapeTextSize(shape, h32, v32));
    const int64_t h = h32, v = v32;
    char column[24], row[24];
    for (int64_t dx = -h; dx <= h; ++dx) {
        char* columnEnd = std::to_chars(column, column + sizeof column, dx).ptr;
        *columnEnd++ = ' ';
        const int64_t k = columnReach(shape, h, v, dx);
        for (int64_t dy = -k; dy <= k; ++dy) {
            char* rowEnd = std::to_chars(row, row + sizeof row, dy).ptr;
            *rowEnd++ = ' ';
            text.append(column, columnEnd).append(row, rowEnd);
        }
    }
    return text;
}

namespace {

// A missing argument, or one that is not an integer, counts as 1.
int32_t radiusArgument(const AVSValue& args, int index) {
    return index < args.ArraySize() && args[index].IsInt() ? args[index].AsInt() : 1;
}

AVSValue generate(const char* name, Shape shape, bool twoRadii, const AVSValue& args, IScriptEnvironment* env) {
    const int32_t h = radiusArgument(args, 0);
    const int32_t v = twoRadii ? radiusArgument(args, 1) : h;
    if (shapeTextSize(shape, h, v) > kShapeTextLimit) {
        if (twoRadii)
            env->ThrowError("%s : the shape of radii %d and %d would need a text of more than 64 MiB", name, h, v);
        else
            env->ThrowError("%s : the shape of radius %d would need a text of more than 64 MiB", name, h);
    }
    return AVSValue(keepString(shapeText(shape, h, v)));
}

}  // namespace

AVSValue px_losange(AVSValue args, void*, IScriptEnvironment* env) {
    return generate("px_losange", Shape::Losange, true, args, env);
}
AVSValue px_rectangle(AVSValue args, void*, IScriptEnvironment* env) {
    return generate("px_rectangle", Shape::Rectangle, true, args, env);
}
AVSValue px_ellipse(AVSValue args, void*, IScriptEnvironment* env) {
    return generate("px_ellipse", Shape::Ellipse, true, args, env);
}
AVSValue px_square(AVSValue args, void*, IScriptEnvironment* env) {
    return generate("px_square", Shape::Square, false, args, env);
}
AVSValue px_circle(AVSValue args, void*, IScriptEnvironment* env) {
    return generate("px_circle", Shape::Circle, false, args, env);
}
AVSValue px_diamond(AVSValue args, void*, IScriptEnvironment* env) {
    return generate("px_diamond", Shape::Diamond, false, args, env);
}

}  // namespace Pellix
