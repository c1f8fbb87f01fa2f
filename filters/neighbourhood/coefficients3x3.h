// The 3x3 coefficient block that px_edge's custom detector and px_mappedblur weigh their
// neighbourhoods with, and its reading from a text of nine or ten numbers.
#pragma once

#include <cstdint>
#include <string>

namespace Pellix {

// Kernels receive the block by address, so its layout is part of their interface.
struct Coefficients3x3 {
    int16_t c[9] = {};  // row order: c[0] top-left ... c[4] centre ... c[8] bottom-right
    int16_t n = 1;      // normalisation, never 0
};

// A number of a kernel text as a coefficient: truncated toward zero, then its low 16 bits as a
// signed value. NaN and the infinities ("/", "1e999") have no integer part and read as 0.
int16_t lowSigned16(double value);

// Reads nine coefficients and an optional tenth number, the normalisation, from a blank-separated
// text; later numbers are ignored. Without a tenth number the normalisation is
// defaultNormalisation(s), s being the sum of the coefficients' magnitudes in 16-bit arithmetic
// that wraps past 32767. A normalisation of 0 becomes 1. False when the text has fewer than nine
// words (the block is then left cleared).
bool readCoefficients3x3(const std::string& text, int16_t (*defaultNormalisation)(int16_t magnitudeSum),
                         Coefficients3x3& block);

// The exact sum of the coefficients' magnitudes (no wrapping).
int32_t magnitudeSum(const Coefficients3x3& block);

// How far from 0 a weighted sum of samples from 0 to 1 can reach: the greater of the sum of the
// positive coefficients and the magnitude of the sum of the negative ones. Samples up to max keep
// every weighted sum within -reach * max .. reach * max.
int32_t weightedSumReach(const Coefficients3x3& block);

}  // namespace Pellix
