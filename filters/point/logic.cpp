#include "filters/point/logic.h"

namespace Pellix {

template <class Op>
void logic_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, dst += dstPitch, src += srcPitch)
        for (int32_t c = 0; c < width; ++c) dst[c] = Op::sample(dst[c], src[c]);
}

namespace {
template <class Op>
void addOperatorKernels(KernelList& list) {
    list.add(&logic_c<Op>, 0, 0);
#if PELLIX_X86
    // Without an MMX-only form the SIMD levels move down by one.
    CpuLevel level = 1;
    if constexpr (!Op::needsIsse) list.add(&logic_mmx<Op>, level++, CpuMMX, 7);
    list.add(&logic_isse<Op>, level++, CpuISSE, 7);
    list.add(&logic_3dnow<Op>, level, Cpu3DNow | CpuISSE, 7);
    addVectorKernels(list, &logic_sse2<Op>, &logic_avx2<Op>, &logic_avx512<Op>);
#endif
}

struct LogicMode {
    const char* name;
    void (*addKernels)(KernelList&);
};
// Matched exactly and in this order.
const LogicMode kModes[] = {
    {"and", &addOperatorKernels<LogicAnd>}, {"andn", &addOperatorKernels<LogicAndNot>},
    {"or", &addOperatorKernels<LogicOr>},   {"xor", &addOperatorKernels<LogicXor>},
    {"min", &addOperatorKernels<LogicMin>}, {"max", &addOperatorKernels<LogicMax>},
};
}  // namespace

bool addLogicKernels(KernelList& list, const std::string& mode) {
    for (const LogicMode& m : kModes)
        if (mode == m.name) {
            m.addKernels(list);
            return true;
        }
    return false;
}

Signature LogicFilter::signature() {
    Signature s{clipParam(), clipParam(), stringParam("mode", "and")};
    appendCommonParams(s);
    return s;
}

LogicFilter::LogicFilter(const ParamValues& params) : PerPlaneFilter(params) {
    if (!addLogicKernels(kernels, params.get("mode").text))
        error = "logic : unknown mode. Available modes are 'and', 'or', 'xor', 'andn', 'min' and 'max'";
}

void LogicFilter::processPlane(int, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane&, const Plane&,
                               int32_t width, int32_t height) {
    kernelAs<LogicKernel>(kernel)(dst.ptr, dst.pitch, src1.ptr, src1.pitch, width, height);
}

}  // namespace Pellix
