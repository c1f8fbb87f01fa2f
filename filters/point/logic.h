// px_logic: clip 1 combined with clip 2 sample by sample, in clip 1's frame, by one of six
// operators chosen by name. Each operator is a small struct giving its result for one sample
// and, on x86, for 8 packed samples and for a vector of any width; one template per level turns
// it into a kernel.
#pragma once

#include <algorithm>
#include <string>

#include "framework/frame_set.h"
#include "framework/plane_filter.h"
#include "framework/simd.h"

namespace Pellix {

// d is the clip-1 sample (and the result), s the clip-2 sample.
struct LogicAnd {
    static constexpr bool needsIsse = false;
    static uint8_t sample(uint8_t d, uint8_t s) { return d & s; }
    // For any register width (the vector structs of framework/vec).
    template <class V>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::and_(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_and_si64(d, s); }
#endif
};
// The bits of clip 1 that are not set in clip 2.
struct LogicAndNot {
    static constexpr bool needsIsse = false;
    static uint8_t sample(uint8_t d, uint8_t s) { return static_cast<uint8_t>(d & ~s); }
    template <class V>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::andnot(d, s); }
#if PELLIX_X86
    // pandn complements its first operand: that must be clip 2.
    static __m64 packed(__m64 d, __m64 s) { return _mm_andnot_si64(s, d); }
#endif
};
struct LogicOr {
    static constexpr bool needsIsse = false;
    static uint8_t sample(uint8_t d, uint8_t s) { return d | s; }
    template <class V>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::or_(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_or_si64(d, s); }
#endif
};
struct LogicXor {
    static constexpr bool needsIsse = false;
    static uint8_t sample(uint8_t d, uint8_t s) { return d ^ s; }
    template <class V>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::xor_(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_xor_si64(d, s); }
#endif
};
// pminub and pmaxub belong to integer SSE: these two have no MMX-only form.
struct LogicMin {
    static constexpr bool needsIsse = true;
    static uint8_t sample(uint8_t d, uint8_t s) { return std::min(d, s); }
    template <class V>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::min_u8(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_min_pu8(d, s); }
#endif
};
struct LogicMax {
    static constexpr bool needsIsse = true;
    static uint8_t sample(uint8_t d, uint8_t s) { return std::max(d, s); }
    template <class V>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::max_u8(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_max_pu8(d, s); }
#endif
};

using LogicKernel = void (*)(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width,
                             int32_t height);

template <class Op>
void logic_c(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
#if PELLIX_X86
// Instantiated in logic_mmx.cpp: logic_mmx for the four bitwise operators, the others for all six.
template <class Op>
void logic_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
template <class Op>
void logic_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
template <class Op>
void logic_3dnow(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
// Any width; instantiated for all six in logic_sse2.cpp, logic_avx2.cpp and logic_avx512.cpp.
template <class Op>
void logic_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
template <class Op>
void logic_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
template <class Op>
void logic_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
#endif

// Adds the candidates of the operator named `mode` ("and", "andn", "or", "xor", "min", "max");
// false, with nothing added, for any other name.
bool addLogicKernels(KernelList& list, const std::string& mode);

class LogicFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_logic";
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithSecond;
    static Signature signature();
    explicit LogicFilter(const ParamValues& params);

protected:
    void processPlane(int plane, AnyKernel kernel, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;
};

}  // namespace Pellix
