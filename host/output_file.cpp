#include "host/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"

namespace PellixHost {

OutputFile::OutputFile(const std::string& path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        name_ = "standard output";
        return;
    }
    name_ = "'" + path + "'";
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw HostError("cannot create " + name_ + ": " + std::strerror(errno));
    ownsFd_ = true;
}

OutputFile::~OutputFile() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

void OutputFile::fail(int error) const {
    std::string why = std::strerror(error);
    if (error == EPIPE) why = "the reader closed the pipe (" + why + ")";
    throw HostError("cannot write to " + name_ + ": " + why);
}

void OutputFile::write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (n == 0) fail(EIO);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void OutputFile::finish() {
    if (!ownsFd_) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
}

}  // namespace PellixHost
