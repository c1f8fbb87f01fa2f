/*
 * Combines two planes sample by sample with an operator picked by name, writing over the first
 * plane. The name is turned into an index once, in the constructor, and that index picks the same
 * slot from every variant set to make the filter's kernel list. processPlane then only selects
 * from that list by the query. The slot order in each set and the order of kLogicModes must
 * therefore stay the same.
 */
#include "filters/point/logic.h"

namespace Pellix {

// No bit depth is passed because none is needed: none of the six operators can set a bit that is
// clear in both samples, so inputs within the depth give a result within it.
template <class T, class Op>
void logic_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height) {
    for (int32_t r = 0; r < height; ++r, dst = advance(dst, dstPitch), src = advance(src, srcPitch))
        for (int32_t c = 0; c < width; ++c) dst[c] = Op::sample(dst[c], src[c]);
}

namespace {
template <class T>
constexpr LogicKernels<T> plainLogic() {
    // Slots are found by position: "or" has index 2 in kLogicModes, so LogicOr must be third here.
    // A swapped pair would still compile, as all six kernels have one type.
    return {{&logic_c<T, LogicAnd>, &logic_c<T, LogicAndNot>, &logic_c<T, LogicOr>, &logic_c<T, LogicXor>,
             &logic_c<T, LogicMin>, &logic_c<T, LogicMax>}};
}
}  // namespace
template void logic_c<uint8_t, LogicAnd>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_c<uint8_t, LogicAndNot>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_c<uint8_t, LogicOr>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_c<uint8_t, LogicXor>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_c<uint8_t, LogicMin>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_c<uint8_t, LogicMax>(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
template void logic_c<uint16_t, LogicAnd>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t);
template void logic_c<uint16_t, LogicAndNot>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t);
template void logic_c<uint16_t, LogicOr>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t);
template void logic_c<uint16_t, LogicXor>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t);
template void logic_c<uint16_t, LogicMin>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t);
template void logic_c<uint16_t, LogicMax>(uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, int32_t);

namespace {
const LogicVariantSet kLogicPlain = {0, 0, 0, plainLogic<uint8_t>(), plainLogic<uint16_t>()};
#if PELLIX_X86
// pminub and pmaxub are integer SSE: min and max have no MMX-only form.
const LogicVariantSet kLogicMmx = {
    CpuMMX, 1, 7,
    {{&logic_mmx<LogicAnd>, &logic_mmx<LogicAndNot>, &logic_mmx<LogicOr>, &logic_mmx<LogicXor>, nullptr, nullptr}},
    {}};
// From this level on all six slots are filled, since integer SSE brings the byte minimum and
// maximum.
const LogicVariantSet kLogicIsse = {CpuISSE, 2, 7,
                                    {{&logic_isse<LogicAnd>, &logic_isse<LogicAndNot>, &logic_isse<LogicOr>,
                                      &logic_isse<LogicXor>, &logic_isse<LogicMin>, &logic_isse<LogicMax>}},
                                    {}};
// Both CPU flags are named because the kernels use integer SSE as well as prefetchw: min and max
// need pminub and pmaxub, and clip 2's row is hinted with prefetcht0.
const LogicVariantSet kLogic3dnow = {Cpu3DNow | CpuISSE, 3, 7,
                                     {{&logic_3dnow<LogicAnd>, &logic_3dnow<LogicAndNot>, &logic_3dnow<LogicOr>,
                                       &logic_3dnow<LogicXor>, &logic_3dnow<LogicMin>, &logic_3dnow<LogicMax>}},
                                     {}};
#endif
const LogicVariantSet* const kSets[] = {&kLogicPlain,
#if PELLIX_X86
                                        &kLogicMmx,   &kLogicIsse, &kLogic3dnow,
                                        &kLogicSse2,  &kLogicAvx2, &kLogicAvx512
#endif
};
}  // namespace

const VariantTable<LogicKernels> kLogicVariants = variantTable(kSets);

const char* const kLogicModes[6] = {"and", "andn", "or", "xor", "min", "max"};

// The comparison is exact and case-sensitive, so "xor" gives 3 while "XOR" or an empty string
// gives -1. The loop bound has to follow the size of kLogicModes and of LogicKernels::logic.
int logicModeIndex(const std::string& mode) {
    for (int i = 0; i < 6; ++i)
        if (mode == kLogicModes[i]) return i;
    return -1;
}

template <class T>
Signature LogicFilter<T>::signature() {
    // Two clips come first, then the mode; leaving the mode out gives "and", index 0.
    Signature s{clipParam(), clipParam(), stringParam("mode", "and")};
    appendCommonParams(s);
    return s;
}

template <class T>
LogicFilter<T>::LogicFilter(const ParamValues& params) : PerPlaneFilter(params) {
    const int mode = logicModeIndex(params.get("mode").text);
    // A negative index must not reach logicKernels, which would read logic[-1]. On this path the
    // error text is set and the kernel list stays as default-constructed.
    if (mode < 0) error = "logic : unknown mode. Available modes are 'and', 'or', 'xor', 'andn', 'min' and 'max'";
    else kernels = logicKernels<T>(mode);
}

template <class T>
void LogicFilter<T>::processPlane(int, const KernelQuery& q, const Plane& dst, const Plane& src1, const Plane&,
                                  const Plane&, int32_t width, int32_t height) {
    // Clip 1 is already in dst, so src1 is clip 2. Operand order matters for "andn", which keeps
    // the bits of dst that are clear in src1.
    kernels.select(q)(dst.samples<T>(), dst.pitch, src1.samples<const T>(), src1.pitch, width, height);
}

template class LogicFilter<uint8_t>;
template class LogicFilter<uint16_t>;

}  // namespace Pellix
