// The checks behind the fuzz targets. Each takes one input, runs it through a parser or a filter
// call, and throws a Finding when a result is wrong; crashes, hangs and memory errors are for the
// sanitizers and the fuzzing engine to see. The regression tests replay stored inputs through
// the same checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/checks/finding.h"
#include "host/core/environment.h"

namespace PellixFuzz {

// Polish text evaluated into a one-input table and a sample of a two-input table.
void checkPolish(const uint8_t* data, size_t size);
// A number list: the first byte picks the separator set, the rest is the text.
void checkNumberList(const uint8_t* data, size_t size);
// An infix text through px_polish's converter.
void checkInfix(const uint8_t* data, size_t size);
// A coordinate text as px_expand and px_inpand read it.
void checkCoordinateList(const uint8_t* data, size_t size);
// A script parsed and evaluated against the functions of moduleEnv and the host's own, with no
// source files.
void checkScript(PellixHost::Environment& moduleEnv, const uint8_t* data, size_t size);
// A YUV4MPEG2 stream read from memory as a file and as a pipe.
void checkY4m(const uint8_t* data, size_t size);
// VideoSource over the bytes as a video file in memory, read in order and backwards (nothing
// without FFmpeg's libraries).
void checkVideoSource(const uint8_t* data, size_t size);
// A px_expr expression (a text, or a random one from the bytes) compiled for every instruction
// set of the machine, against the plain kernel at a depth from 8 to 16 bits.
void checkCompiledExpression(const uint8_t* data, size_t size);
// A random call of one of the functions registered in env, run with the plain kernels and under
// a random processor level.
void checkFilterCall(PellixHost::Environment& env, const uint8_t* data, size_t size);

}  // namespace PellixFuzz
