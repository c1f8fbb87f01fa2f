// px_convolution's integer and real kernels with 32-byte vectors.
#include "filters/neighbourhood/convolution_real_simd.h"
#include "filters/neighbourhood/convolution_simd.h"
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "framework/vec/vec_avx2.h"

namespace Pellix {
namespace {

// Four doubles per vector (convolution_real_simd.h).
struct RealAvx2 {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static D set1(double x) { return _mm256_set1_pd(x); }
    static D zero() { return _mm256_setzero_pd(); }
    static D load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D a) { _mm256_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    static D max(D a, D b) { return _mm256_max_pd(a, b); }
    static D min(D a, D b) { return _mm256_min_pd(a, b); }
    static D toFloat(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static void bytes4(const uint8_t* p, double* out) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m256i lo = _mm256_cvtepu8_epi32(b), hi = _mm256_cvtepu8_epi32(_mm_srli_si128(b, 8));
        store(out, _mm256_cvtepi32_pd(_mm256_castsi256_si128(lo)));
        store(out + 1 * kLanes, _mm256_cvtepi32_pd(_mm256_extracti128_si256(lo, 1)));
        store(out + 2 * kLanes, _mm256_cvtepi32_pd(_mm256_castsi256_si128(hi)));
        store(out + 3 * kLanes, _mm256_cvtepi32_pd(_mm256_extracti128_si256(hi, 1)));
    }
    static void store4(uint8_t* p, D a, D b, D c, D d) {
        const __m128i ab = _mm_packs_epi32(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b));
        const __m128i cd = _mm_packs_epi32(_mm256_cvttpd_epi32(c), _mm256_cvttpd_epi32(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(ab, cd));
    }
};

}  // namespace

void convolutionInt_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                         const int32_t* horizontal, const int32_t* vertical, int32_t hTaps, int32_t vTaps, int32_t width,
                         int32_t height) {
    convolutionIntKernel<Avx2>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

void convolutionReal_avx2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const float* horizontal,
                          const float* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height) {
    convolutionRealVector<RealAvx2>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
