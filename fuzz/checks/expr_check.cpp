// px_expr's compiled code against the plain kernel, the differential check of the compiler. An
// input is either a text for px_expr's parser (its refusals must say why, its programs must
// compile to the plain kernel's samples) or the choices of a random expression; then the
// depth, the size of the planes and their samples.
#include <random>
#include <string>
#include <vector>

#include "filters/expr/expr_kernels.h"
#include "fuzz/checks/byte_reader.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/random_expression.h"
#include "host/core/cpu_features.h"

namespace PellixFuzz {

using namespace Pellix;

void checkCompiledExpression(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const bool generated = in.flag();
    static const int kDepths[] = {8, 8, 9, 10, 12, 16};
    const int bits = in.pick(kDepths);
    const int clips = in.range(1, 3);
    const int width = in.range(1, 140), height = in.range(1, 4);
    const uint32_t seed = in.uint32();
    std::string text;
    if (generated) {
        const bool exact = in.flag();
        text = randomExpression([&in](uint32_t n) { return static_cast<uint32_t>(in.range(0, static_cast<int>(n) - 1)); },
                                clips, 24, exact);
    } else {
        text = in.text(400);
    }
    const ExprParse parsed = parseExpr(text, clips, bits);
    if (!parsed.error.empty()) {
        if (generated) finding("the generated \"%s\" is refused: %s", text.c_str(), parsed.error.c_str());
        return;
    }
    const ExprProgram& program = parsed.program;

    // Samples from the seed, the range's ends one time in five.
    const int max = (1 << bits) - 1;
    const int bps = program.bytesPerSample();
    std::mt19937 rng(seed);
    std::vector<uint8_t> planes[3];
    ExprInputs inputs;
    for (int c = 0; c < clips; ++c) {
        planes[c].resize(static_cast<size_t>(width) * height * bps);
        for (size_t i = 0; i < planes[c].size() / bps; ++i) {
            const uint32_t r = rng();
            const int v = r % 5 == 0 ? (r & 8 ? max : 0) : static_cast<int>((r >> 4) % (max + 1));
            if (bps == 1) planes[c][i] = static_cast<uint8_t>(v);
            else reinterpret_cast<uint16_t*>(planes[c].data())[i] = static_cast<uint16_t>(v);
        }
        inputs.planes[c] = planes[c].data();
        inputs.pitches[c] = width * bps;
    }
    inputs.planeWidth = width;
    inputs.planeHeight = height;

    std::vector<std::shared_ptr<const CompiledExpr>> keep;
    KernelList<ExprRowKernel> list;
    addExprKernels(list, program, cpuFlagsForHost(runnableHostFlags(PellixHost::detectCpuFlags())), true, keep);
    const auto& entries = list.entries();
    std::vector<uint8_t> expected(static_cast<size_t>(width) * height * bps), got(expected.size());
    const int frame = static_cast<int>(seed % 1000);
    runExprPlane(entries[0].function, program, expected.data(), width * bps, inputs, 0, 0,
                 width, height, frame);
    for (size_t e = 1; e < entries.size(); ++e) {
        runExprPlane(entries[e].function, program, got.data(), width * bps, inputs, 0, 0,
                     width, height, frame);
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
                finding("\"%s\" at %d bits on %dx%d: entry %zu (level %d) differs from the plain kernel at byte %zu: %d, "
                        "not %d",
                        text.c_str(), bits, width, height, e, entries[e].level, i, got[i], expected[i]);
    }
}

}  // namespace PellixFuzz
