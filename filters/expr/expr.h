// px_expr: every processed sample is the value of a polish expression over up to 26 clips (x, y, z,
// then a to w), each plane with its own expression, compiled into vector code when the filter is
// created. The output is a new frame of the first clip's format, at any depth from 8 to 16 bits.
#pragma once

#include <memory>
#include <vector>

#include "expression/expr_program.h"
#include "expression/jit/expr_compiler.h"
#include "framework/plane_filter.h"
#include "interface/plugin_interface.h"

namespace Pellix {

class ExprFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_expr";
    static Signature signature();
    // `clipCount` clips of one format (the creation checks that before any frame is made).
    ExprFilter(const ParamValues& params, int clipCount);

    // The frame's planes at their origins, set before each processFrame: the output's and every
    // clip's.
    void setFrame(const FramePlanes& dst, const std::vector<FramePlanes>& sources, int32_t frame);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    ExprProgram programs[3];
    KernelList<ExprRowKernel> planeKernels[3];
    std::vector<std::shared_ptr<const CompiledExpr>> code;
    FramePlanes frameDst;
    const std::vector<FramePlanes>* frameSources = nullptr;
    int32_t frameNumber = 0;
    int32_t planeWidths[3] = {}, planeHeights[3] = {};
};

// The creation callback: px_expr(clip x [, clip y, ...], expr, yExpr, uExpr, vExpr, Y, U, V, ...).
AVSValue createExpr(AVSValue args, void* userData, IScriptEnvironment* env);

}  // namespace Pellix
