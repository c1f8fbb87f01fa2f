// What px_lut and px_lutxy share: the choice of each plane's expression and its evaluation into
// the plane's table.
#pragma once

#include <cstdint>
#include <string>

#include "framework/arguments.h"

namespace Pellix {

// The text of a plane's expression (0 Y, 1 U, 2 V): its own parameter (yExpr, uExpr, vExpr) when
// the script gave it, otherwise expr, whatever the per-plane default says.
std::string planeExpressionText(const ParamValues& params, int plane);

// Fills tables[0..2] (Y, U, V) from the planes' expressions: 256 entries at x = i when
// `twoDimensional` is false, else 65,536 entries at x = i / 256, y = i % 256 (and y is a word
// of the language). An expression whose operators lack operands has no value and is refused, and
// so is px_polish's "unvalid expression": the result is then a message naming the filter, the
// parameter the text came from and what is wrong; it is empty when all three tables are filled.
std::string buildPlaneTables(const char* filterName, const ParamValues& params, bool twoDimensional,
                             uint8_t* const tables[3]);

}  // namespace Pellix
