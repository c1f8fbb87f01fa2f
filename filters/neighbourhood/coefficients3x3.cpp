/*
 * Turns a kernel text into nine wrapped 16-bit coefficients and a nonzero divisor, and derives
 * from the finished block the bounds on its weighted sums.
 */
#include "filters/neighbourhood/coefficients3x3.h"

#include <cmath>
#include <cstdlib>

#include "expression/number_list.h"

namespace Pellix {

int16_t lowSigned16(double value) {
    if (!std::isfinite(value)) return 0;
    // fmod is exact, so even values far beyond 64 bits keep their true low 16 bits.
    const double low = std::fmod(std::trunc(value), 65536.0);
    // The mask takes the remainder modulo 65536 for negative values too: 40000 becomes -25536, and
    // -1.7, truncated to -1, stays -1.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(low) & 0xFFFF));
}

bool readCoefficients3x3(const std::string& text, int16_t (*defaultNormalisation)(int16_t),
                         Coefficients3x3& block) {
    block = Coefficients3x3{};
    const std::vector<double> values = readNumberList(text, " ");
    if (values.size() < 9) return false;
    int16_t sum = 0;
    for (int i = 0; i < 9; ++i) {
        block.c[i] = lowSigned16(values[i]);
        // Widened before abs because the magnitude of -32768 does not fit 16 bits.
        sum = static_cast<int16_t>(sum + std::abs(int32_t{block.c[i]}));
    }
    block.n = values.size() > 9 ? lowSigned16(values[9]) : defaultNormalisation(sum);
    if (block.n == 0) block.n = 1;
    return true;
}

int32_t magnitudeSum(const Coefficients3x3& block) {
    int32_t sum = 0;
    for (int16_t c : block.c) sum += std::abs(int32_t{c});
    return sum;
}

int32_t weightedSumReach(const Coefficients3x3& block) {
    int32_t positive = 0, negative = 0;
    // Eight coefficients of -1 around a centre of 8 give a reach of 8, where magnitudeSum gives
    // 16.
    for (int16_t c : block.c) (c > 0 ? positive : negative) += std::abs(int32_t{c});
    return positive > negative ? positive : negative;
}

}  // namespace Pellix
