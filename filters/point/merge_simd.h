// px_merge in vectors of any register width. The even and the odd bytes of each 16-bit lane are
// blended apart, without shuffles, and put back together. Two exact forms of
// (a * m + b * (256 - m) + 128) >> 8, with d = a - b:
// - WrappedBlend (SSE2): b * 256 + 128 + d * m lies in 0..65408, so wrapping 16-bit arithmetic
//   gives it exactly; its high byte is the result.
// - RoundedBlend (vectors with mulhrs_i16): the same is b + floor((d * m + 128) / 256), and
//   mulhrs(d * 128, m) = floor((d * 128 * m + 2^14) / 2^15) is exactly that quotient (d * 128
//   fits in 16 signed bits).
// Include this only from instruction-set files, after the vector header.
#pragma once

#include "filters/point/merge.h"
#include "framework/vec/point_rows.h"

namespace Pellix {
namespace {

struct WrappedBlend {
    template <class V>
    static typename V::V bytes(typename V::V a, typename V::V b, typename V::V m) {
        using Vec = typename V::V;
        const Vec low = V::set1_16(0x00FF), high = V::set1_16(static_cast<int16_t>(0xFF00)), half = V::set1_16(0x0080);
        // Even bytes: a, b and m in the low byte of their lanes, b * 256 + 128 from b shifted up.
        const Vec aE = V::and_(a, low), bE = V::and_(b, low), mE = V::and_(m, low);
        const Vec even = V::add_16(V::or_(V::template slli_16<8>(b), half), V::mullo_16(V::sub_16(aE, bE), mE));
        // Odd bytes: shifted down, b * 256 + 128 from b's high byte where it is.
        const Vec aO = V::template srli_16<8>(a), bO = V::template srli_16<8>(b), mO = V::template srli_16<8>(m);
        const Vec odd = V::add_16(V::or_(V::and_(b, high), half), V::mullo_16(V::sub_16(aO, bO), mO));
        return V::or_(V::template srli_16<8>(even), V::and_(odd, high));
    }
};

struct RoundedBlend {
    template <class V>
    static typename V::V lanes(typename V::V a, typename V::V b, typename V::V m) {
        return V::add_16(b, V::mulhrs_i16(V::template slli_16<7>(V::sub_16(a, b)), m));
    }
    template <class V>
    static typename V::V bytes(typename V::V a, typename V::V b, typename V::V m) {
        using Vec = typename V::V;
        const Vec low = V::set1_16(0x00FF);
        const Vec even = lanes<V>(V::and_(a, low), V::and_(b, low), V::and_(m, low));
        const Vec odd = lanes<V>(V::template srli_16<8>(a), V::template srli_16<8>(b), V::template srli_16<8>(m));
        return V::or_(even, V::template slli_16<8>(odd));
    }
};

// 16-bit samples at any depth b up to 16 (the form for 16 bits), in 32-bit lanes: the sum a * m + b * (2^b - m) + 2^(b-1)
// is below 2^32 however deep the samples, and so is every product; it is formed as
// a * m + (b << b) + 2^(b-1) - b * m, whose wrapping 32-bit arithmetic is exact because the
// result fits. The products come from the low and high words of the 16-bit multiplications, and
// the quotients (0 .. 2^b - 1) go back into words through the signed pack, offset by 2^15.
struct WideBlend {
    template <class V>
    static typename V::V words(typename V::V a, typename V::V b, typename V::V m, int32_t bits) {
        using Vec = typename V::V;
        const Vec am = V::mullo_16(a, m), amHigh = V::mulhi_u16(a, m);
        const Vec bm = V::mullo_16(b, m), bmHigh = V::mulhi_u16(b, m);
        const Vec half = V::set1_32(1 << (bits - 1)), offset = V::set1_32(0x8000);
        auto quotients = [&](Vec amLanes, Vec bmLanes, Vec bLanes) {
            const Vec sum = V::sub_32(V::add_32(V::add_32(amLanes, V::sll_32(bLanes, bits)), half), bmLanes);
            return V::sub_32(V::srl_32(sum, bits), offset);
        };
        const Vec low = quotients(V::interleaveLo16(am, amHigh), V::interleaveLo16(bm, bmHigh), V::widenLo_16(b));
        const Vec high = quotients(V::interleaveHi16(am, amHigh), V::interleaveHi16(bm, bmHigh), V::widenHi_16(b));
        return V::xor_(V::packs_i32(low, high), V::set1_16(static_cast<int16_t>(0x8000)));
    }
};

// Up to 15 bits, the same as b + floor(((a - b) * m + 2^(bits-1)) / 2^bits): a - b and m fit in
// signed words, and one multiply-add of the pairs (a - b, 1) and (m, 2^(bits-1)) gives the sum,
// exactly, in 32 bits; the arithmetic shift is the floor, and the quotients (within +-max) pack
// back into signed words.
struct MaddBlend {
    template <class V>
    static typename V::V words(typename V::V a, typename V::V b, typename V::V m, int32_t bits) {
        using Vec = typename V::V;
        const Vec d = V::sub_16(a, b), one = V::set1_16(1), half = V::set1_16(static_cast<int16_t>(1 << (bits - 1)));
        const Vec low = V::sra_32(V::madd_i16(V::interleaveLo16(d, one), V::interleaveLo16(m, half)), bits);
        const Vec high = V::sra_32(V::madd_i16(V::interleaveHi16(d, one), V::interleaveHi16(m, half)), bits);
        return V::add_16(b, V::packs_i32(low, high));
    }
};

template <class V>
inline void mergeSimd16(uint16_t* dst, int32_t dstPitch, const uint16_t* src, int32_t srcPitch,
                        const uint16_t* mask, int32_t maskPitch, int32_t width, int32_t height, int32_t bits) {
    using Vec = typename V::V;
    const SourceRows srcRows{src, srcPitch}, maskRows{mask, maskPitch};
    bool done;
    if (bits < 16) {
        auto op = [bits](Vec a, Vec b, Vec m) { return MaddBlend::words<V>(a, b, m, bits); };
        done = pointRows<V, true>(dst, dstPitch, width, height, op, srcRows, maskRows);
    } else {
        auto op = [bits](Vec a, Vec b, Vec m) { return WideBlend::words<V>(a, b, m, bits); };
        done = pointRows<V, true>(dst, dstPitch, width, height, op, srcRows, maskRows);
    }
    if (!done) merge_c(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height, bits);
}

template <class V, class Blend>
inline void mergeSimd(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const uint8_t* mask,
                      int32_t maskPitch, int32_t width, int32_t height, int32_t bits) {
    using Vec = typename V::V;
    auto op = [](Vec a, Vec b, Vec m) { return Blend::template bytes<V>(a, b, m); };
    if (!pointRows<V, true>(dst, dstPitch, width, height, op, SourceRows{src, srcPitch}, SourceRows{mask, maskPitch}))
        merge_c(dst, dstPitch, src, srcPitch, mask, maskPitch, width, height, bits);
}

template <class V, class Blend, bool Deep = true>
constexpr MergeVariantSet mergeSet(CpuFlag flag) {
    return vectorSet<MergeKernels>(flag, {&mergeSimd<V, Blend>}, {Deep ? &mergeSimd16<V> : nullptr});
}

}  // namespace
}  // namespace Pellix
