// Direct calls of a kernel list's entries against its entry 0 (the plain kernel): the entries
// this processor can run, and random rectangles for them, in planes sized exactly to their last
// sample so that the sanitizer build catches a read or write past the plane.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/kernels.h"

namespace PellixTest {

// The entries past entry 0 whose flags this processor has.
std::vector<const Pellix::KernelEntry*> runnableVariants(const Pellix::KernelList& list);
// The level's name ("avx2"), for failure messages.
std::string variantName(const Pellix::KernelEntry& entry);

struct KernelArea {
    int32_t width, height, pitch;
    size_t bytes() const { return static_cast<size_t>(pitch) * (height - 1) + width; }
};
// Widths from 1 to three 64-byte vectors plus one (rounded up to what the entry's width class
// takes), heights mostly 1 to 9 and sometimes up to 40, pitches with and without padding.
KernelArea randomArea(std::mt19937& rng, const Pellix::KernelEntry& entry, int32_t maxWidth = 3 * 64 + 1);

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n);
// Samples from a few values only, so that ties and equal neighbours are common.
std::vector<uint8_t> fewValues(std::mt19937& rng, size_t n);

}  // namespace PellixTest
