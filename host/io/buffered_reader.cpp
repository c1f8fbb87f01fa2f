/*
 * Serves lines and blocks from one descriptor through a shared buffer. The bytes from pos_ to end_
 * have been read but not yet handed out, and every reader uses them up before calling fill, which
 * overwrites the buffer from its start. That order is what lets readLine and read be mixed without
 * losing bytes.
 */
#include "host/io/buffered_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace PellixHost {

int BufferedReader::readLine(size_t limit, std::string& line) {
    line.clear();
    while (true) {
        // A last line without a newline also returns 0, with its bytes left in `line`.
        if (pos_ == end_ && !fill()) return 0;
        const char* start = reinterpret_cast<const char*>(buffer_.data()) + pos_;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        const size_t take = nl ? static_cast<size_t>(nl - start) : end_ - pos_;
        line.append(start, take);
        pos_ += take + (nl ? 1 : 0);
        if (line.size() > limit) return -1;
        if (nl) return 1;
    }
}

size_t BufferedReader::read(uint8_t* dst, size_t size) {
    size_t got = std::min(size, end_ - pos_);
    std::memcpy(dst, buffer_.data() + pos_, got);
    pos_ += got;
    while (got < size) {
        // The buffer is empty here, so reading past it keeps the order.
        if (size - got >= buffer_.size()) {
            const ssize_t r = ::read(fd_, dst + got, size - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) error_ = std::strerror(errno);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
            continue;
        }
        if (!fill()) break;
        const size_t take = std::min(size - got, end_ - pos_);
        std::memcpy(dst + got, buffer_.data() + pos_, take);
        pos_ += take;
        got += take;
    }
    return got;
}

bool BufferedReader::waitForData() { return pos_ < end_ || fill(); }

bool BufferedReader::fill() {
    while (true) {
        const ssize_t r = ::read(fd_, buffer_.data(), buffer_.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) error_ = std::strerror(errno);
        // At the end of the input error_ stays untouched, which tells it from a failure.
        if (r <= 0) return false;
        pos_ = 0;
        end_ = static_cast<size_t>(r);
        return true;
    }
}

}  // namespace PellixHost
