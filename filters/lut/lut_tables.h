// What px_lut and px_lutxy share: the choice of each plane's expression, and how the plane is
// looked up: through a table evaluated when the filter is created, or through the expression's
// compiled code where that is faster (the two give the same samples).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expression/expr_program.h"
#include "expression/jit/expr_compiler.h"
#include "filters/lut/table_cache.h"
#include "framework/arguments.h"
#include "framework/kernels.h"
#include "framework/plane_filter.h"

namespace Pellix {

// The text of a plane's expression (0 Y, 1 U, 2 V): its own parameter (yExpr, uExpr, vExpr) when
// the script gave it, otherwise expr, whatever the per-plane default says.
std::string planeExpressionText(const ParamValues& params, int plane);

struct PlaneLookup {
    enum class Route {
        Table,       // px_lut's table of x, px_lutxy's of (x, y)
        FirstOnly,   // px_lutxy: an expression of x alone, looked up as px_lut's
        SecondOnly,  // px_lutxy: an expression of y alone, looked up from the second clip
        Compiled,    // the expression's row kernels
    };
    Route route = Route::Table;
    // The entries, 8-bit or 16-bit samples as bytes: entry x (of 2^bits), or entry
    // (x << bits) | y (of 2^(2 bits)) for a table of two samples; at depth one more entry, a copy
    // of the last, that vector lookups may read.
    TableBytes table;
    ExprProgram program;
    KernelList<ExprRowKernel> compiled;  // the plain row kernel, then the best compiled code

    template <class T>
    const T* entries() const {
        return reinterpret_cast<const T*>(table->data());
    }
};

// Decides and builds each plane's lookup from the planes' expressions: x alone for px_lut
// (`twoVariables` false), x and y for px_lutxy, samples of params.bits bits; compiled code for the
// levels `cpuFlags` allow is kept alive in `keep`. An expression whose operators lack operands has
// no value and is refused, and so is px_polish's "unvalid expression": the result is then a
// message naming the filter, the parameter the text came from and what is wrong; empty when all
// three planes are ready.
std::string buildPlaneLookups(const char* filterName, const ParamValues& params, bool twoVariables,
                              CpuFlags cpuFlags, PlaneLookup lookups[3],
                              std::vector<std::shared_ptr<const CompiledExpr>>& keep);

// A plane of the Compiled route: the rectangle of dst (the first clip's, in place) with the
// second clip's rectangle `second` (null for px_lut).
void runCompiledLookup(const PlaneLookup& lookup, const KernelQuery& query, const Plane& dst, const Plane* second,
                       int32_t width, int32_t height);

}  // namespace Pellix
