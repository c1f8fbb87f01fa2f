// Which frames of which clips one output frame needs, and how each is obtained.
#pragma once

#include <array>
#include <cstdint>

namespace Pellix {

enum class FrameAccess : int32_t { NoFrame = 0, Read = 1, NewFrame = 2, InPlace = 4 };

struct FrameSetEntry {
    int32_t offset = 0;  // added to the requested frame number
    int32_t clip = 0;    // 0 first clip, 1 second, 2 third
    FrameAccess access = FrameAccess::NoFrame;
};

// Entry 0 is the output frame; entries 1 to 3 the first, second and third source.
using FrameSet = std::array<FrameSetEntry, 4>;

namespace FrameSets {
inline constexpr FrameSet inPlace = {{{0, 0, FrameAccess::InPlace}}};
inline constexpr FrameSet inPlaceWithSecond = {{{0, 0, FrameAccess::InPlace}, {0, 1, FrameAccess::Read}}};
inline constexpr FrameSet inPlaceWithSecondAndThird = {
    {{0, 0, FrameAccess::InPlace}, {0, 1, FrameAccess::Read}, {0, 2, FrameAccess::Read}}};
inline constexpr FrameSet inPlaceWithPrevious = {{{0, 0, FrameAccess::InPlace}, {-1, 0, FrameAccess::Read}}};
inline constexpr FrameSet newFromFirst = {{{0, 0, FrameAccess::NewFrame}, {0, 0, FrameAccess::Read}}};
inline constexpr FrameSet newFromFirstAndSecond = {
    {{0, 0, FrameAccess::NewFrame}, {0, 0, FrameAccess::Read}, {0, 1, FrameAccess::Read}}};
}  // namespace FrameSets

// The number of distinct clips a frame set names (1 to 3).
constexpr int clipsNamed(const FrameSet& set) {
    int highest = 0;
    for (const FrameSetEntry& e : set)
        if (e.access != FrameAccess::NoFrame && e.clip + 1 > highest) highest = e.clip + 1;
    return highest;
}

}  // namespace Pellix
