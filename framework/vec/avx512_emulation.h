// A portable stand-in for the AVX-512 instructions, for the emulated test build only
// (PELLIX_EMULATE_AVX512): SIMDe's emulation under the native names (its aliases are macros
// naming its own functions), with the few instructions its Debian 12 version lacks written here
// over the vector's bytes and aliased the same way. These aliases replace whatever the name meant
// before: the compilers' own headers define some intrinsics as macros (Clang those that take an
// immediate, GCC more of them without optimisation), and those would expand to the native
// instruction. The masked loads and stores touch exactly the bytes of the mask, as the
// instructions do, so a read past a plane still faults in the harness.
#pragma once

#if !defined(PELLIX_EMULATE_AVX512)
#error "avx512_emulation.h is for the emulated AVX-512 build only"
#endif

// SIMDe includes the native headers of the instruction sets it builds on; they come first, so
// that its aliases cannot rename their declarations.
#include <immintrin.h>

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

// SIMDe 0.7.4 gives the plain multiply-add the alias of its masked form.
#undef _mm512_madd_epi16
#define _mm512_madd_epi16 simde_mm512_madd_epi16

namespace Pellix {
namespace {
namespace Avx512Emulation {

using Mask = simde__mmask64;

template <class T>
struct Lanes {
    T v[64 / sizeof(T)];
};

template <class T>
inline Lanes<T> lanes(simde__m512i x) {
    Lanes<T> l;
    std::memcpy(l.v, &x, 64);
    return l;
}

template <class T>
inline simde__m512i vector(const Lanes<T>& l) {
    simde__m512i x;
    std::memcpy(&x, l.v, 64);
    return x;
}

}  // namespace Avx512Emulation
}  // namespace
}  // namespace Pellix

#undef _mm512_maskz_loadu_epi8
#define _mm512_maskz_loadu_epi8 pellix_emulated_mm512_maskz_loadu_epi8
static inline simde__m512i pellix_emulated_mm512_maskz_loadu_epi8(simde__mmask64 k, const void* p) {
    Pellix::Avx512Emulation::Lanes<uint8_t> l = {};
    const uint8_t* s = static_cast<const uint8_t*>(p);
    for (int i = 0; i < 64; ++i)
        if ((k >> i) & 1) l.v[i] = s[i];
    return Pellix::Avx512Emulation::vector(l);
}

#undef _mm512_mask_storeu_epi8
#define _mm512_mask_storeu_epi8 pellix_emulated_mm512_mask_storeu_epi8
static inline void pellix_emulated_mm512_mask_storeu_epi8(void* p, simde__mmask64 k, simde__m512i a) {
    const auto l = Pellix::Avx512Emulation::lanes<uint8_t>(a);
    uint8_t* d = static_cast<uint8_t*>(p);
    for (int i = 0; i < 64; ++i)
        if ((k >> i) & 1) d[i] = l.v[i];
}

#undef _mm512_mulhi_epu16
#define _mm512_mulhi_epu16 pellix_emulated_mm512_mulhi_epu16
static inline simde__m512i pellix_emulated_mm512_mulhi_epu16(simde__m512i a, simde__m512i b) {
    auto x = Pellix::Avx512Emulation::lanes<uint16_t>(a);
    const auto y = Pellix::Avx512Emulation::lanes<uint16_t>(b);
    for (int i = 0; i < 32; ++i) x.v[i] = static_cast<uint16_t>((uint32_t(x.v[i]) * y.v[i]) >> 16);
    return Pellix::Avx512Emulation::vector(x);
}

// Lane by lane comparisons of 16-bit lanes, signed or not, into a mask.
namespace Pellix {
namespace {
namespace Avx512Emulation {
template <class Lane, class Compare>
inline simde__mmask32 compareWords(simde__m512i a, simde__m512i b, Compare compare) {
    const auto x = lanes<Lane>(a);
    const auto y = lanes<Lane>(b);
    simde__mmask32 m = 0;
    for (int i = 0; i < 32; ++i)
        if (compare(x.v[i], y.v[i])) m |= simde__mmask32(1) << i;
    return m;
}
}  // namespace Avx512Emulation
}  // namespace
}  // namespace Pellix

#undef _mm512_cmpgt_epi16_mask
#define _mm512_cmpgt_epi16_mask pellix_emulated_mm512_cmpgt_epi16_mask
static inline simde__mmask32 pellix_emulated_mm512_cmpgt_epi16_mask(simde__m512i a, simde__m512i b) {
    return Pellix::Avx512Emulation::compareWords<int16_t>(a, b, [](int16_t x, int16_t y) { return x > y; });
}
#undef _mm512_cmpeq_epi16_mask
#define _mm512_cmpeq_epi16_mask pellix_emulated_mm512_cmpeq_epi16_mask
static inline simde__mmask32 pellix_emulated_mm512_cmpeq_epi16_mask(simde__m512i a, simde__m512i b) {
    return Pellix::Avx512Emulation::compareWords<uint16_t>(a, b, [](uint16_t x, uint16_t y) { return x == y; });
}

#undef _mm512_srai_epi32
#define _mm512_srai_epi32 pellix_emulated_mm512_srai_epi32
static inline simde__m512i pellix_emulated_mm512_srai_epi32(simde__m512i a, unsigned int n) {
    auto x = Pellix::Avx512Emulation::lanes<int32_t>(a);
    for (int i = 0; i < 16; ++i) x.v[i] = n > 31 ? (x.v[i] < 0 ? -1 : 0) : (x.v[i] >> n);
    return Pellix::Avx512Emulation::vector(x);
}

// The count in the low 64 bits of a 128-bit vector, as the instruction takes it.
#undef _mm512_sra_epi32
#define _mm512_sra_epi32 pellix_emulated_mm512_sra_epi32
static inline simde__m512i pellix_emulated_mm512_sra_epi32(simde__m512i a, __m128i count) {
    uint64_t n;
    std::memcpy(&n, &count, 8);
    return pellix_emulated_mm512_srai_epi32(a, n > 31 ? 32u : static_cast<unsigned int>(n));
}

// The 32-bit elements at base + index * scale, read as the instruction reads them.
#undef _mm512_i32gather_epi32
#define _mm512_i32gather_epi32 pellix_emulated_mm512_i32gather_epi32
static inline simde__m512i pellix_emulated_mm512_i32gather_epi32(simde__m512i index, const void* base, int scale) {
    const auto at = Pellix::Avx512Emulation::lanes<int32_t>(index);
    Pellix::Avx512Emulation::Lanes<uint32_t> out;
    for (int i = 0; i < 16; ++i)
        std::memcpy(&out.v[i], static_cast<const uint8_t*>(base) + static_cast<intptr_t>(at.v[i]) * scale, 4);
    return Pellix::Avx512Emulation::vector(out);
}

#undef _mm512_reduce_add_epi64
#define _mm512_reduce_add_epi64 pellix_emulated_mm512_reduce_add_epi64
static inline int64_t pellix_emulated_mm512_reduce_add_epi64(simde__m512i a) {
    const auto x = Pellix::Avx512Emulation::lanes<uint64_t>(a);
    uint64_t s = 0;
    for (int i = 0; i < 8; ++i) s += x.v[i];
    return static_cast<int64_t>(s);
}

#undef _mm512_alignr_epi8
#define _mm512_alignr_epi8 pellix_emulated_mm512_alignr_epi8
// In each 16-byte lane: the lane of a above the lane of b, shifted right by n bytes.
static inline simde__m512i pellix_emulated_mm512_alignr_epi8(simde__m512i a, simde__m512i b, int n) {
    const auto x = Pellix::Avx512Emulation::lanes<uint8_t>(a);
    const auto y = Pellix::Avx512Emulation::lanes<uint8_t>(b);
    Pellix::Avx512Emulation::Lanes<uint8_t> r = {};
    for (int lane = 0; lane < 64; lane += 16)
        for (int i = 0; i < 16; ++i) {
            const int j = i + n;
            r.v[lane + i] = j < 16 ? y.v[lane + j] : j < 32 ? x.v[lane + j - 16] : 0;
        }
    return Pellix::Avx512Emulation::vector(r);
}

#undef _mm512_maskz_alignr_epi64
#define _mm512_maskz_alignr_epi64 pellix_emulated_mm512_maskz_alignr_epi64
// a above b as sixteen 64-bit lanes, shifted right by n lanes; lanes outside k are zero.
static inline simde__m512i pellix_emulated_mm512_maskz_alignr_epi64(simde__mmask8 k, simde__m512i a, simde__m512i b,
                                                                    int n) {
    const auto x = Pellix::Avx512Emulation::lanes<uint64_t>(a);
    const auto y = Pellix::Avx512Emulation::lanes<uint64_t>(b);
    Pellix::Avx512Emulation::Lanes<uint64_t> r = {};
    for (int i = 0; i < 8; ++i) {
        const int j = i + (n & 7);
        if ((k >> i) & 1) r.v[i] = j < 8 ? y.v[j] : x.v[j - 8];
    }
    return Pellix::Avx512Emulation::vector(r);
}

// Zero-extends the first 64 / sizeof(T) bytes of a to lanes of T.
namespace Pellix {
namespace {
namespace Avx512Emulation {
template <class T, class From>
inline simde__m512i widenBytes(From a) {
    uint8_t bytes[64 / sizeof(T)];
    std::memcpy(bytes, &a, sizeof bytes);
    Lanes<T> r;
    for (size_t i = 0; i < sizeof bytes; ++i) r.v[i] = bytes[i];
    return vector(r);
}
}  // namespace Avx512Emulation
}  // namespace
}  // namespace Pellix

#undef _mm512_cvtepu8_epi16
#define _mm512_cvtepu8_epi16 Pellix::Avx512Emulation::widenBytes<uint16_t, simde__m256i>
#undef _mm512_cvtepu8_epi32
#define _mm512_cvtepu8_epi32 Pellix::Avx512Emulation::widenBytes<uint32_t, simde__m128i>

#undef _mm512_maskz_cvtepi32_ps
#define _mm512_maskz_cvtepi32_ps pellix_emulated_mm512_maskz_cvtepi32_ps
static inline simde__m512 pellix_emulated_mm512_maskz_cvtepi32_ps(simde__mmask16 k, simde__m512i a) {
    const auto x = Pellix::Avx512Emulation::lanes<int32_t>(a);
    float f[16];
    for (int i = 0; i < 16; ++i) f[i] = ((k >> i) & 1) ? static_cast<float>(x.v[i]) : 0.0f;
    simde__m512 r;
    std::memcpy(&r, f, 64);
    return r;
}

#undef _mm512_maskz_cvttps_epi32
#define _mm512_maskz_cvttps_epi32 pellix_emulated_mm512_maskz_cvttps_epi32
// Toward zero; NaN and values outside the 32-bit range give 0x80000000, as the instruction does.
static inline simde__m512i pellix_emulated_mm512_maskz_cvttps_epi32(simde__mmask16 k, simde__m512 a) {
    float f[16];
    std::memcpy(f, &a, 64);
    Pellix::Avx512Emulation::Lanes<int32_t> x = {};
    for (int i = 0; i < 16; ++i) {
        if (!((k >> i) & 1)) continue;
        const bool inRange = f[i] > -2147483904.0f && f[i] < 2147483648.0f;  // NaN fails both
        x.v[i] = inRange ? static_cast<int32_t>(f[i]) : INT32_MIN;
    }
    return Pellix::Avx512Emulation::vector(x);
}

// Conversions between doubles and 32-bit integers or floats, lane by lane as the instructions do
// (float rounding to nearest, as the default rounding mode of the C conversion).
namespace Pellix {
namespace {
namespace Avx512Emulation {
template <class To, class From>
inline To convertLane(From x) {
    return static_cast<To>(x);
}
// Toward zero; NaN and values outside the 32-bit range give 0x80000000, as the instruction does.
template <>
inline int32_t convertLane<int32_t, double>(double x) {
    const bool inRange = x > -2147483649.0 && x < 2147483648.0;  // NaN fails both
    return inRange ? static_cast<int32_t>(x) : INT32_MIN;
}
// Every lane of a, of type From, converted into a lane of type To of the result.
template <class To, class From, class Out, class In>
inline Out convertLanes(In a) {
    constexpr int n = sizeof(In) / sizeof(From);
    static_assert(sizeof(Out) == n * sizeof(To), "one result lane per lane of a");
    From x[n];
    To y[n];
    std::memcpy(x, &a, sizeof x);
    for (int i = 0; i < n; ++i) y[i] = convertLane<To, From>(x[i]);
    Out r;
    std::memcpy(&r, y, sizeof y);
    return r;
}
}  // namespace Avx512Emulation
}  // namespace
}  // namespace Pellix

#undef _mm512_cvtepu16_epi32
#define _mm512_cvtepu16_epi32 Pellix::Avx512Emulation::convertLanes<uint32_t, uint16_t, simde__m512i, simde__m256i>
#undef _mm512_cvtepi32_pd
#define _mm512_cvtepi32_pd Pellix::Avx512Emulation::convertLanes<double, int32_t, simde__m512d, simde__m256i>
#undef _mm512_cvtps_pd
#define _mm512_cvtps_pd Pellix::Avx512Emulation::convertLanes<double, float, simde__m512d, simde__m256>
#undef _mm512_cvtpd_ps
#define _mm512_cvtpd_ps Pellix::Avx512Emulation::convertLanes<float, double, simde__m256, simde__m512d>
#undef _mm512_cvttpd_epi32
#define _mm512_cvttpd_epi32 Pellix::Avx512Emulation::convertLanes<int32_t, double, simde__m256i, simde__m512d>

// SIMDe adds and subtracts the lanes with C's signed arithmetic, whose overflow the sanitizer
// build reports; the instructions wrap, and kernels rely on that (sums kept modulo 2^16, bytes
// moved by a negative threshold). These wrap, in unsigned lanes.
namespace Pellix {
namespace {
namespace Avx512Emulation {
template <class T, int Sign>
inline simde__m512i wrappingSum(simde__m512i a, simde__m512i b) {
    auto x = lanes<T>(a);
    const auto y = lanes<T>(b);
    for (size_t i = 0; i < 64 / sizeof(T); ++i) x.v[i] = static_cast<T>(x.v[i] + Sign * y.v[i]);
    return vector(x);
}
}  // namespace Avx512Emulation
}  // namespace
}  // namespace Pellix

#undef _mm512_add_epi8
#define _mm512_add_epi8 pellix_emulated_mm512_add_epi8
static inline simde__m512i pellix_emulated_mm512_add_epi8(simde__m512i a, simde__m512i b) {
    return Pellix::Avx512Emulation::wrappingSum<uint8_t, 1>(a, b);
}
#undef _mm512_sub_epi8
#define _mm512_sub_epi8 pellix_emulated_mm512_sub_epi8
static inline simde__m512i pellix_emulated_mm512_sub_epi8(simde__m512i a, simde__m512i b) {
    return Pellix::Avx512Emulation::wrappingSum<uint8_t, -1>(a, b);
}
#undef _mm512_add_epi16
#define _mm512_add_epi16 pellix_emulated_mm512_add_epi16
static inline simde__m512i pellix_emulated_mm512_add_epi16(simde__m512i a, simde__m512i b) {
    return Pellix::Avx512Emulation::wrappingSum<uint16_t, 1>(a, b);
}
#undef _mm512_sub_epi16
#define _mm512_sub_epi16 pellix_emulated_mm512_sub_epi16
static inline simde__m512i pellix_emulated_mm512_sub_epi16(simde__m512i a, simde__m512i b) {
    return Pellix::Avx512Emulation::wrappingSum<uint16_t, -1>(a, b);
}
