// px_convolution's integer kernels for one register width, written against the vector structs
// of framework/vec and instantiated once per instruction-set file.
//
// Integer sums of bytes wrap like the plain kernel's 32-bit ones, and wrapping sums do not depend
// on the order of their terms, so any order of the taps gives the plain kernel's sum: here each
// output row takes a vertical pass over the source rows of its taps into one row of sums, then a
// horizontal pass over that row. Where no sum can leave -32767..32767 (255 x the sums of the
// coefficients' magnitudes, with the rounding term), 16-bit lanes hold it exactly; wider sums
// take 32-bit lanes. The division is a multiply and a shift, exact for every sum (see the
// divisions below). Areas narrower than a vector go to the plain kernel.
//
// 16-bit samples have the plain kernel's 64-bit sums, which lanes hold exactly where no sum can
// leave their range (max x the sums of the coefficients' magnitudes, with the rounding term):
// 16-bit lanes up to 32767 (the 3x3 box at 10 bits), 32-bit lanes up to 2^31 - 1 (every box and
// binomial kernel up to 7 taps at 16 bits, any kernel of magnitude sums up to 2^31 / 1023 at 10
// bits). Larger kernels go to the doubles of the real kernels (convolution_real_simd.h), which are
// exact up to 2^52.
//
// Everything here has internal linkage, so no code compiled for one instruction set is shared
// with another file.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filters/neighbourhood/convolution.h"
#include "filters/neighbourhood/convolution_real_simd.h"
#include "filters/neighbourhood/division_simd.h"
#include "framework/scratch.h"

namespace Pellix {
namespace {

// Whether every sum of samples of 0..max, with the rounding term d / 2, fits in -limit..limit.
inline bool convolutionSumsFit(const int32_t* h, const int32_t* v, int32_t hTaps, int32_t vTaps, int64_t divisor,
                               int32_t max, double limit) {
    double hAbs = 0, vAbs = 0;
    for (int32_t k = 0; k < hTaps; ++k) hAbs += h[k] < 0 ? -static_cast<double>(h[k]) : h[k];
    for (int32_t n = 0; n < vTaps; ++n) vAbs += v[n] < 0 ? -static_cast<double>(v[n]) : v[n];
    const double half = static_cast<double>(divisor / 2);
    return max * hAbs * vAbs + (half < 0 ? -half : half) <= limit;
}

// The output of a sum s: q = (s + d/2) / d truncated toward zero, clamped to 0..255. With D = |d|
// and t = s + d/2, q is 0 unless t has d's sign, and then |t| / D. That quotient is
// (|t| * m) >> k with k = bits + ceil(log2 D) and m = ceil(2^k / D), exact for every
// |t| <= 2^bits: m * D - 2^k < D, so the error |t| * (m * D - 2^k) / (D * 2^k) stays below 1 / D.
//
// 32-bit lanes, bits = 31: |t| goes up to 2^31 (t = -2^31 with a negative d), m < 2^32, and
// the product fits 64 bits. With d = -1 and t = -2^31 the quotient 2^31 reads as a negative
// lane and gives 0, as the plain kernel's wrapped quotient does. Without kSigned the sums and the
// divisor are known not to be negative and t to stay below 2^31, and t is |t|.
template <class Vec, bool kSigned>
struct Division32 {
    using V = typename Vec::V;
    V half, negative, positive, magic, low32;
    int shift;

    explicit Division32(int32_t d) {
        const bool below = d < 0;
        const uint64_t D = below ? uint64_t(0) - static_cast<int64_t>(d) : static_cast<uint64_t>(d);
        shift = 31 + ceilLog2(D);
        magic = Vec::set1_32(static_cast<int32_t>(static_cast<uint32_t>(((uint64_t(1) << shift) + D - 1) / D)));
        half = Vec::set1_32(d / 2);
        negative = below ? Vec::ones() : Vec::zero();
        positive = below ? Vec::zero() : Vec::ones();
        low32 = Vec::template srli_64<32>(Vec::ones());
    }

    // The quotients of one vector of sums, in 32-bit lanes (0 or more, or the one negative case).
    V operator()(V s) const {
        const V t = Vec::add_32(s, half);
        V u = t;
        if constexpr (kSigned) {
            const V magnitude = Vec::sub_32(Vec::xor_(t, negative), negative);  // t, or -t for a negative d
            u = Vec::and_(magnitude, Vec::xor_(Vec::template srai_32<31>(t), positive));
        }
        const V even = Vec::srl_64(Vec::mulEven_u32(u, magic), shift);
        const V odd = Vec::srl_64(Vec::mulEven_u32(Vec::template srli_64<32>(u), magic), shift);
        return Vec::or_(Vec::and_(even, low32), Vec::template slli_64<32>(odd));
    }
};

// 16-bit lanes, bits = 15 (|t| <= 32767 where the sums fit 16 bits, so D <= 32767 / max): |t| / D
// is Divide15's. Without kSigned the sums and the divisor are known not to be negative, and t
// is |t|.
template <class Vec, bool kSigned>
struct Division16 {
    using V = typename Vec::V;
    V half, negative, positive;
    Divide15<Vec, false> quotient;

    explicit Division16(int32_t d)
        : half(Vec::set1_16(static_cast<int16_t>(d / 2))), negative(d < 0 ? Vec::ones() : Vec::zero()),
          positive(d < 0 ? Vec::zero() : Vec::ones()), quotient(d < 0 ? -d : d) {}

    V operator()(V s) const {
        V u = Vec::add_16(s, half);
        if constexpr (kSigned) {
            const V magnitude = Vec::sub_16(Vec::xor_(u, negative), negative);
            u = Vec::and_(magnitude, Vec::xor_(Vec::template srai_16<15>(u), positive));
        }
        return quotient(u);
    }
};

// --- the passes ----------------------------------------------------------------------------------

// Sums of samples S in 16-bit (Wide = false) or 32-bit lanes, in sample order across each vector.
template <class Vec, class S, bool Wide>
struct ConvolutionLanes {
    using V = typename Vec::V;
    using T = typename std::conditional<Wide, int32_t, int16_t>::type;
    static constexpr int32_t kLanes = Vec::kBytes / static_cast<int32_t>(sizeof(T));
    // Output samples per vector, and vectors of sums per vector of output samples.
    static constexpr int32_t kSamples = Vec::kBytes / static_cast<int32_t>(sizeof(S));
    static constexpr int kPerGroup = kSamples / kLanes;

    static V samples(const S* p) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
        if constexpr (sizeof(S) == 2) return Wide ? Vec::load16to32(b) : Vec::load(b);
        else return Wide ? Vec::load8to32(b) : Vec::load8to16(b);
    }
    static V load(const T* p) { return Vec::load(reinterpret_cast<const uint8_t*>(p)); }
    static void store(T* p, V v) { Vec::store(reinterpret_cast<uint8_t*>(p), v); }
    static V set1(int32_t c) { return Wide ? Vec::set1_32(c) : Vec::set1_16(static_cast<int16_t>(c)); }
    static V add(V a, V b) { return Wide ? Vec::add_32(a, b) : Vec::add_16(a, b); }
    static V mul(V a, V c) { return Wide ? Vec::mullo_32(a, c) : Vec::mullo_16(a, c); }

    // f(x) for the groups of kSamples columns of a row at least kSamples wide: from column 0 on,
    // the last one at width - kSamples (overlapping the one before it unless the width is a
    // multiple).
    template <class F>
    static void forGroups(int32_t width, F&& f) {
        const int32_t last = width - kSamples;
        for (int32_t x = 0; x < last; x += kSamples) f(x);
        f(last);
    }
};

// Each output row: the vertical pass combines the source rows of its taps (the area's first and
// last rows repeated beyond it) into one row of sums, whose ends are then repeated for the
// horizontal taps beyond the area, and the horizontal pass combines those and divides. kTaps
// fixes both lengths (0: any, as given); kUnit: every coefficient is 1; kSigned: sums and
// divisor may be negative.
//
// With fixed lengths the tap loops unroll and the coefficients and the rows of the taps live in
// registers (or the stack). With lengths known only at run time they live in the thread's working
// rows beside the row of sums, and as the stores of sums may alias them, every tap of every vector
// reloads its row pointer and coefficient: a chain of dependent loads per tap, and loads that
// the processor may have to order behind the stores of sums.
template <class Vec, class S, bool Wide, int kTaps, bool kUnit, bool kSigned>
void convolveRows(S* dst, int32_t dstPitch, const S* src, int32_t srcPitch, const int32_t* h, const int32_t* v,
                  int32_t hTaps, int32_t vTaps, int32_t width, int32_t height, int32_t d, int32_t max) {
    using L = ConvolutionLanes<Vec, S, Wide>;
    using V = typename Vec::V;
    using T = typename L::T;
    using Division = typename std::conditional<Wide, Division32<Vec, kSigned>, Division16<Vec, kSigned>>::type;
    const int32_t hn = kTaps ? kTaps : hTaps, vn = kTaps ? kTaps : vTaps;
    const int32_t left = hn / 2, above = vn / 2;
    // The row of sums with its repeated ends; then, for lengths known only now, the coefficients
    // in vectors and the source rows of the taps (fixed lengths keep them in registers).
    const size_t rowBytes = (static_cast<size_t>(width + hn - 1) * sizeof(T) + 63) / 64 * 64;
    uint8_t* scratch = threadScratch(
        rowBytes + (kTaps ? 0 : static_cast<size_t>(hn + vn) * sizeof(V) + static_cast<size_t>(vn) * sizeof(void*)));
    T* const sums = reinterpret_cast<T*>(scratch);
    V hFixed[kTaps ? kTaps : 1], vFixed[kTaps ? kTaps : 1];
    const S* rowsFixed[kTaps ? kTaps : 1];
    V* const hc = kTaps ? hFixed : reinterpret_cast<V*>(scratch + rowBytes);
    V* const vc = kTaps ? vFixed : hc + hn;
    const S** const rows = kTaps ? rowsFixed : reinterpret_cast<const S**>(vc + vn);
    for (int32_t k = 0; k < hn; ++k) hc[k] = L::set1(h[k]);
    for (int32_t n = 0; n < vn; ++n) vc[n] = L::set1(v[n]);
    auto times = [](V a, V c) { return kUnit ? a : L::mul(a, c); };
    const Division divide(d);
    const V top = Vec::set1_16(static_cast<int16_t>(max));

    for (int32_t y = 0; y < height; ++y) {
        for (int32_t n = 0; n < vn; ++n) {
            int32_t r = y + n - above;
            r = r < 0 ? 0 : r > height - 1 ? height - 1 : r;
            rows[n] = advance(src, static_cast<intptr_t>(r) * srcPitch);
        }
        // The one source row the next output row adds, fetched while this row is worked on.
        const int32_t coming = y + vn - above < height ? y + vn - above : height - 1;
        const S* const next = advance(src, static_cast<intptr_t>(coming) * srcPitch);
        L::forGroups(width, [&](int32_t x) __attribute__((always_inline)) {
            __builtin_prefetch(next + x);
            for (int32_t i = 0; i < L::kPerGroup; ++i) {
                const int32_t at = x + i * L::kLanes;
                V acc = times(L::samples(rows[0] + at), vc[0]);
#pragma GCC unroll 16
                for (int32_t n = 1; n < vn; ++n) acc = L::add(acc, times(L::samples(rows[n] + at), vc[n]));
                L::store(sums + left + at, acc);
            }
        });
        for (int32_t i = 0; i < left; ++i) sums[i] = sums[left];
        for (int32_t i = left + width; i < width + hn - 1; ++i) sums[i] = sums[left + width - 1];

        uint8_t* out = reinterpret_cast<uint8_t*>(advance(dst, static_cast<intptr_t>(y) * dstPitch));
        L::forGroups(width, [&](int32_t x) __attribute__((always_inline)) {
            auto quotients = [&](int g) __attribute__((always_inline)) {
                const T* p = sums + x + g * L::kLanes;
                V acc = times(L::load(p), hc[0]);
#pragma GCC unroll 16
                for (int32_t k = 1; k < hn; ++k) acc = L::add(acc, times(L::load(p + k), hc[k]));
                return divide(acc);
            };
            uint8_t* at = out + x * static_cast<int32_t>(sizeof(S));
            if constexpr (sizeof(S) == 2 && Wide)
                Vec::store(at, Vec::min_u16(Vec::packOrderedU16(quotients(0), quotients(1)), top));
            else if constexpr (sizeof(S) == 2)
                Vec::store(at, Vec::min_u16(quotients(0), top));
            else if constexpr (Wide)
                Vec::store(out + x, Vec::packOrdered32(quotients(0), quotients(1), quotients(2), quotients(3)));
            else
                Vec::store(out + x, Vec::packOrdered16(quotients(0), quotients(1)));
        });
    }
}

// The rows form of a kind of sums (lanes, unit coefficients, signs) for the kernel's lengths:
// square kernels of 3, 5, 7 and 9 taps take a form with their length fixed, any other the form
// of any lengths.
template <class Vec, class S, bool Wide, bool kUnit, bool kSigned, class Run>
void convolveWithLengths(int32_t hTaps, int32_t vTaps, Run&& run) {
    switch (hTaps == vTaps ? hTaps : 0) {
    case 3: run(&convolveRows<Vec, S, Wide, 3, kUnit, kSigned>); break;
    case 5: run(&convolveRows<Vec, S, Wide, 5, kUnit, kSigned>); break;
    case 7: run(&convolveRows<Vec, S, Wide, 7, kUnit, kSigned>); break;
    case 9: run(&convolveRows<Vec, S, Wide, 9, kUnit, kSigned>); break;
    default: run(&convolveRows<Vec, S, Wide, 0, kUnit, kSigned>); break;
    }
}

// The integer kernel of every SIMD level from SSE2 up (ConvolutionIntKernel's contract). Sums that
// cannot leave -32767..32767 take 16-bit lanes, with forms without negative terms; other sums of
// bytes take 32-bit lanes, where they wrap as the plain kernel's do. Sums of 16-bit samples take
// 32-bit lanes where no sum can leave the 32-bit range, else the doubles where they hold every
// sum exactly (up to 2^52), else (magnitude sums beyond 2^36 at 16 bits) the plain kernel. Every
// coefficient 1 (a box) is left unmultiplied.
template <class Vec, class D, class S>
void convolutionIntVector(S* dst, int32_t dstPitch, const S* src, int32_t srcPitch, const int32_t* h,
                          const int32_t* v, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height,
                          int32_t bits) {
    static_assert(sizeof(S) == 1 || ConvolutionLanes<Vec, S, true>::kSamples == RealRows<D>::kGroup,
                  "one least width for the lanes and the doubles");
    if (width <= 0 || height <= 0 || hTaps <= 0 || vTaps <= 0) return;
    if (width < ConvolutionLanes<Vec, S, false>::kSamples) {
        convolutionInt_c(dst, dstPitch, src, srcPitch, h, v, hTaps, vTaps, width, height, bits);
        return;
    }
    const int32_t max = sampleMax(bits);
    const int64_t d64 = typename IntegerMode<S>::Normaliser(h, v, hTaps, vTaps, bits).divisor;
    const int32_t d = static_cast<int32_t>(d64);  // the divisor wherever 32-bit lanes are taken
    auto run = [&](auto rows) { rows(dst, dstPitch, src, srcPitch, h, v, hTaps, vTaps, width, height, d, max); };
    bool unit = true, nonNegative = true;
    for (int32_t k = 0; k < hTaps; ++k) unit &= h[k] == 1, nonNegative &= h[k] >= 0;
    for (int32_t n = 0; n < vTaps; ++n) unit &= v[n] == 1, nonNegative &= v[n] >= 0;
    if (!convolutionSumsFit(h, v, hTaps, vTaps, d64, max, 32767.0)) {
        // Sums of bytes beyond 2^31 wrap as the plain kernel's do, whatever the signs.
        const bool fit = convolutionSumsFit(h, v, hTaps, vTaps, d64, max, 2147483647.0);
        if (fit && unit) convolveWithLengths<Vec, S, true, true, false>(hTaps, vTaps, run);
        else if (fit && nonNegative) convolveWithLengths<Vec, S, true, false, false>(hTaps, vTaps, run);
        else if (sizeof(S) == 1 || fit) convolveWithLengths<Vec, S, true, false, true>(hTaps, vTaps, run);
        else if constexpr (sizeof(S) == 2) {
            if (convolutionSumsFit(h, v, hTaps, vTaps, d64, max, 4503599627370496.0))  // 2^52
                convolutionDoubles<D, true>(dst, dstPitch, src, srcPitch, h, v, hTaps, vTaps, width, height, bits);
            else
                convolutionInt_c(dst, dstPitch, src, srcPitch, h, v, hTaps, vTaps, width, height, bits);
        }
        return;
    }
    if (unit) convolveWithLengths<Vec, S, false, true, false>(hTaps, vTaps, run);
    else if (nonNegative) convolveWithLengths<Vec, S, false, false, false>(hTaps, vTaps, run);
    else convolveWithLengths<Vec, S, false, false, true>(hTaps, vTaps, run);
}

// An instruction set's kernels: Vec for the integer lanes, D for the doubles.
template <class Vec, class D>
constexpr ConvolutionVariantSet convolutionSet(CpuFlag flag) {
    return vectorSet<ConvolutionKernels>(flag, {&convolutionIntVector<Vec, D, uint8_t>, &convolutionRealVector<D, uint8_t>},
                                         {&convolutionIntVector<Vec, D, uint16_t>, &convolutionRealVector<D, uint16_t>});
}

}  // namespace
}  // namespace Pellix
