// Reading a descriptor that can only be read once, front to back (a pipe), in lines and blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PellixHost {

class BufferedReader {
public:
    explicit BufferedReader(int fd) : fd_(fd), buffer_(1 << 16) {}

    // Up to `limit` bytes of a line into `line`: 1 with its newline found, 0 at the end of the
    // input, -1 when too long.
    int readLine(size_t limit, std::string& line);
    // Reads up to size bytes; returns how many arrived before the end of the input. Large reads
    // go straight into dst, past the buffer.
    size_t read(uint8_t* dst, size_t size);
    // Waits until at least one byte can be read; false at the end of the input (or an error).
    bool waitForData();
    // The reason the last read failed; empty at a clean end of the input.
    const std::string& error() const { return error_; }

private:
    bool fill();

    int fd_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0, end_ = 0;
    std::string error_;
};

}  // namespace PellixHost
