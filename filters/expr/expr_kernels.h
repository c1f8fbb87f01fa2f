// Evaluating an expression program over a plane: the driver that hands a row kernel (the plain
// one or compiled code) the rows it reads, edges repeated, and the kernel lists of a program.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "expression/expr_program.h"
#include "expression/jit/expr_compiler.h"
#include "framework/kernels.h"

namespace Pellix {

// What one plane's evaluation reads: each clip's plane at its origin (the whole plane, not the
// rectangle), with its pitch in bytes; all planes have the same size.
struct ExprInputs {
    const uint8_t* planes[kExprMaxClips] = {};
    int32_t pitches[kExprMaxClips] = {};
    int32_t planeWidth = 0, planeHeight = 0;
};

// Evaluates the program on the rectangle [x0, x0 + width) x [y0, y0 + height) of the plane that
// dst points at (its origin), writing only the rectangle. Reads of a clip outside its plane take
// the nearest sample of the plane: edges are repeated. dst may be the plane of clip 0 when the
// program reads nothing but the sample's own place (px_lutxy works in place).
void runExprPlane(ExprRowKernel kernel, const ExprProgram& program, uint8_t* dst, int32_t dstPitch,
                  const ExprInputs& inputs, int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t frame);

// The module's level of each instruction set the compiler has.
CpuFlag exprIsaFlag(ExprIsa isa);

// A program's kernel list: the plain kernel, then compiled code. `all` false compiles only the
// instruction set that the flags let the selection pick (the best), as a filter needs; true
// compiles every one the flags allow, as the harness and the benchmarks need, and where integer
// lanes serve adds the doubles' form after them (of equal levels the first is selected). The code comes
// from the module's cache and stays alive while `keep` holds it.
void addExprKernels(KernelList<ExprRowKernel>& list, const ExprProgram& program, CpuFlags flags, bool all,
                    std::vector<std::shared_ptr<const CompiledExpr>>& keep);

// Compiled code of the program from the module's cache (compiled on first use, shared by every
// instance and worker thread); null when there is none for it. `integers` as compileExpr's.
std::shared_ptr<const CompiledExpr> cachedExpr(const ExprProgram& program, ExprIsa isa, bool integers = true);

}  // namespace Pellix
