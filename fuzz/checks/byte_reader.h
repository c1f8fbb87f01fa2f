// Choices read from the bytes of a fuzz input, front to back. An exhausted input reads as zeros,
// so every input, however short, describes one complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace PellixFuzz {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool flag() { return byte() & 1; }
    // lo..hi inclusive, from as few bytes as the span needs.
    int range(int lo, int hi) {
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
        uint64_t v = 0;
        for (uint64_t covered = 0; covered < span; covered = (covered << 8) | 0xFF) v = (v << 8) | byte();
        return static_cast<int>(lo + static_cast<int64_t>(v % (span + 1)));
    }
    uint32_t uint32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return v;
    }
    int32_t int32() { return static_cast<int32_t>(uint32()); }
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) { return items[range(0, static_cast<int>(N) - 1)]; }
    // Up to maxLength bytes, ended early by a zero byte.
    std::string text(size_t maxLength) {
        std::string s;
        while (s.size() < maxLength && pos_ < size_) {
            const char c = static_cast<char>(byte());
            if (c == 0) break;
            s += c;
        }
        return s;
    }
    std::vector<uint8_t> bytes(size_t count) {
        std::vector<uint8_t> out;
        while (out.size() < count && pos_ < size_) out.push_back(byte());
        return out;
    }
    // A double of any bit pattern, NaN and infinities included.
    double anyDouble() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
        double d;
        static_assert(sizeof d == sizeof bits);
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace PellixFuzz
