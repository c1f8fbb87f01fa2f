// px_convolution's integer and real kernels with 16-byte vectors (the x86-64 baseline).
#include "filters/neighbourhood/convolution_real_simd.h"
#include "filters/neighbourhood/convolution_simd.h"
#include "framework/cpu_levels.h"

#if PELLIX_X86
#include "framework/vec/vec_sse2.h"

namespace Pellix {
namespace {

// Two doubles per vector (convolution_real_simd.h).
struct RealSse2 {
    using D = __m128d;
    static constexpr int kLanes = 2;
    static D set1(double x) { return _mm_set1_pd(x); }
    static D zero() { return _mm_setzero_pd(); }
    static D load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, D a) { _mm_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D div(D a, D b) { return _mm_div_pd(a, b); }
    static D max(D a, D b) { return _mm_max_pd(a, b); }
    static D min(D a, D b) { return _mm_min_pd(a, b); }
    static D toFloat(D a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
    static void bytes4(const uint8_t* p, double* out) {
        const __m128i z = _mm_setzero_si128();
        const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), z);
        const __m128i lo = _mm_unpacklo_epi16(words, z), hi = _mm_unpackhi_epi16(words, z);
        store(out, _mm_cvtepi32_pd(lo));
        store(out + 1 * kLanes, _mm_cvtepi32_pd(_mm_srli_si128(lo, 8)));
        store(out + 2 * kLanes, _mm_cvtepi32_pd(hi));
        store(out + 3 * kLanes, _mm_cvtepi32_pd(_mm_srli_si128(hi, 8)));
    }
    static void store4(uint8_t* p, D a, D b, D c, D d) {
        const __m128i ab = _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b));
        const __m128i cd = _mm_unpacklo_epi64(_mm_cvttpd_epi32(c), _mm_cvttpd_epi32(d));
        const __m128i words = _mm_packs_epi32(ab, cd);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    }
};

}  // namespace

void convolutionInt_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch,
                         const int32_t* horizontal, const int32_t* vertical, int32_t hTaps, int32_t vTaps, int32_t width,
                         int32_t height) {
    convolutionIntKernel<Sse2>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

void convolutionReal_sse2(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, const float* horizontal,
                          const float* vertical, int32_t hTaps, int32_t vTaps, int32_t width, int32_t height) {
    convolutionRealVector<RealSse2>(dst, dstPitch, src, srcPitch, horizontal, vertical, hTaps, vTaps, width, height);
}

}  // namespace Pellix

#endif  // PELLIX_X86
