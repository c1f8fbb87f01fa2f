// px_convolution's integer and real kernels with 64-byte vectors.
#include "filters/neighbourhood/convolution_real_simd.h"
#include "filters/neighbourhood/convolution_simd.h"
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "framework/vec/vec_avx512.h"

namespace Pellix {
namespace {

// Eight doubles per vector (convolution_real_simd.h).
struct RealAvx512 {
    using D = __m512d;
    static constexpr int kLanes = 8;
    static D set1(double x) { return _mm512_set1_pd(x); }
    static D zero() { return _mm512_setzero_pd(); }
    static D load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, D a) { _mm512_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D div(D a, D b) { return _mm512_div_pd(a, b); }
    static D max(D a, D b) { return _mm512_max_pd(a, b); }
    static D min(D a, D b) { return _mm512_min_pd(a, b); }
    static D toFloat(D a) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(a)); }
    static void bytes4(const uint8_t* p, double* out) {
        for (int i = 0; i < 4; ++i) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i * kLanes));
            store(out + i * kLanes, _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(b)));
        }
    }
    static void store4(uint8_t* p, D a, D b, D c, D d) {
        const __m256i ab = _mm256_packs_epi32(_mm512_cvttpd_epi32(a), _mm512_cvttpd_epi32(b));
        const __m256i cd = _mm256_packs_epi32(_mm512_cvttpd_epi32(c), _mm512_cvttpd_epi32(d));
        // The packs interleave the 128-bit halves: groups of four a, b, c, d of each half.
        const __m256i bytes = _mm256_packus_epi16(ab, cd);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
};

}  // namespace

void convolutionInt_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                         const int32_t* horizontal, const int32_t* vertical, int32_t hTaps, int32_t vTaps, int32_t width,
                         int32_t height) {
    convolutionIntKernel<Avx512>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

void convolutionReal_avx512(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const float* horizontal,
                            const float* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height) {
    convolutionRealVector<RealAvx512>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
