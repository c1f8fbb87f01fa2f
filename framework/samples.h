// Samples as kernels see them: bytes at 8 bits, 16-bit words from 9 to 16 bits, in rows whose
// pitch is counted in bytes whatever the sample type.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Pellix {

template <class T>
inline constexpr bool kIsSample = std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>;

// p moved by `bytes` bytes: the next row is advance(row, pitch).
template <class T>
inline T* advance(T* p, intptr_t bytes) {
    using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) + bytes);
}

// The largest sample at `bits` bits.
constexpr int32_t sampleMax(int32_t bits) { return static_cast<int32_t>((1u << bits) - 1); }

}  // namespace Pellix
