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
    template <class T>
    static T sample(T d, T s) { return static_cast<T>(d & s); }
    // For any register width (the vector structs of framework/vec), on samples T.
    template <class V, class T>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::and_(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_and_si64(d, s); }
#endif
};
// The bits of clip 1 that are not set in clip 2.
struct LogicAndNot {
    static constexpr bool needsIsse = false;
    template <class T>
    static T sample(T d, T s) { return static_cast<T>(d & ~s); }
    template <class V, class T>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::andnot(d, s); }
#if PELLIX_X86
    // pandn complements its first operand: that must be clip 2.
    static __m64 packed(__m64 d, __m64 s) { return _mm_andnot_si64(s, d); }
#endif
};
struct LogicOr {
    static constexpr bool needsIsse = false;
    template <class T>
    static T sample(T d, T s) { return static_cast<T>(d | s); }
    template <class V, class T>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::or_(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_or_si64(d, s); }
#endif
};
struct LogicXor {
    static constexpr bool needsIsse = false;
    template <class T>
    static T sample(T d, T s) { return static_cast<T>(d ^ s); }
    template <class V, class T>
    static typename V::V vec(typename V::V d, typename V::V s) { return V::xor_(d, s); }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_xor_si64(d, s); }
#endif
};
// pminub and pmaxub belong to integer SSE: these two have no MMX-only form.
struct LogicMin {
    static constexpr bool needsIsse = true;
    template <class T>
    static T sample(T d, T s) { return std::min(d, s); }
    template <class V, class T>
    static typename V::V vec(typename V::V d, typename V::V s) {
        if constexpr (sizeof(T) == 1) return V::min_u8(d, s);
        else return V::min_u16(d, s);
    }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_min_pu8(d, s); }
#endif
};
struct LogicMax {
    static constexpr bool needsIsse = true;
    template <class T>
    static T sample(T d, T s) { return std::max(d, s); }
    template <class V, class T>
    static typename V::V vec(typename V::V d, typename V::V s) {
        if constexpr (sizeof(T) == 1) return V::max_u8(d, s);
        else return V::max_u16(d, s);
    }
#if PELLIX_X86
    static __m64 packed(__m64 d, __m64 s) { return _mm_max_pu8(d, s); }
#endif
};

template <class T>
using LogicKernel = void (*)(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width,
                             int32_t height);

template <class T, class Op>
void logic_c(T* dst, int32_t dstPitch, const T* src, int32_t srcPitch, int32_t width, int32_t height);
#if PELLIX_X86
// Instantiated in logic_mmx.cpp: logic_mmx for the four bitwise operators, the others for all six.
template <class Op>
void logic_mmx(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
template <class Op>
void logic_isse(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
template <class Op>
void logic_3dnow(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t width, int32_t height);
#endif

// The operators in the order of their names in kLogicModes.
template <class T>
struct LogicKernels {
    LogicKernel<T> logic[6];
};
using LogicVariantSet = VariantSet<LogicKernels>;
// Plain; MMX (level 1, the bitwise operators), integer SSE (2) and 3DNow! (3, with integer SSE's
// read prefetch and min/max), widths a multiple of 8; then the vector sets (logic_<set>.cpp).
extern const VariantTable<LogicKernels> kLogicVariants;
#if PELLIX_X86
extern const LogicVariantSet kLogicSse2, kLogicAvx2, kLogicAvx512;
#endif

// Matched exactly, in this order: "and", "andn", "or", "xor", "min", "max".
extern const char* const kLogicModes[6];
// The index of `mode` in kLogicModes, -1 for any other name.
int logicModeIndex(const std::string& mode);

template <class T>
KernelList<LogicKernel<T>> logicKernels(int modeIndex) {
    return kernelListOf<T>(kLogicVariants, [modeIndex](const LogicKernels<T>& k) { return k.logic[modeIndex]; });
}

// At 8 bits (T = uint8_t) and from 9 to 16 bits (T = uint16_t).
template <class T>
class LogicFilter : public PerPlaneFilter {
public:
    static constexpr const char* name = "px_logic";
    static constexpr FrameSet frameSet = FrameSets::inPlaceWithSecond;
    static Signature signature();
    explicit LogicFilter(const ParamValues& params);

protected:
    void processPlane(int plane, const KernelQuery& query, const Plane& dst, const Plane& src1, const Plane& src2,
                      const Plane& src3, int32_t width, int32_t height) override;

private:
    KernelList<LogicKernel<T>> kernels;
};

}  // namespace Pellix
