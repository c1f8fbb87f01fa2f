/*
 * Opens an output and writes it with writev, turning failures into HostErrors that name it. An
 * existing regular file is opened without being emptied; beginWriting does that just before the
 * first write or seek, or in finish if there was neither. finish closes and reports, discard
 * closes and removes, and the destructor tidies up when neither has run.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/file_identity.h"
#include "host/host_error.h"
#include "host/plane_pieces.h"

namespace PellixHost {

OutputFile::OutputFile(const std::string& path, ExistingOutput existing) : path_(path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        name_ = "standard output";
        return;
    }
    name_ = "'" + path + "'";
    // With O_EXCL the open fails with EEXIST when the name is taken, so created_ is set only for a
    // file made by this very call.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        created_ = true;
    } else if (errno == EEXIST) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) truncate_ = S_ISREG(st.st_mode);
        if (truncate_ && existing == ExistingOutput::Keep) {
            ::close(fd_);
            throw HostError(name_ + " exists, and --no-overwrite keeps it: name another output");
        }
    }
    if (fd_ < 0) throw HostError("cannot create " + name_ + ": " + std::strerror(errno));
    ownsFd_ = true;
}

OutputFile::~OutputFile() {
    if (!ownsFd_ || fd_ < 0) return;
    // Remove only the file this made, and only while the path still names it.
    const auto mine = identityOfDescriptor(fd_);
    if (created_ && !written_ && mine && identityOfPath(path_) == mine) ::unlink(path_.c_str());
    ::close(fd_);
}

void OutputFile::fail(int error) const {
    std::string why = std::strerror(error);
    if (error == EPIPE) why = "the reader closed the pipe (" + why + ")";
    throw HostError("cannot write to " + name_ + ": " + why);
}

void OutputFile::beginWriting() {
    if (written_) return;
    if (truncate_ && ::ftruncate(fd_, 0) != 0) fail(errno);
    written_ = true;
}

void OutputFile::write(const void* data, size_t size) {
    const iovec piece{const_cast<void*>(data), size};
    write(&piece, 1);
}

void OutputFile::write(const iovec* pieces, size_t count) {
    beginWriting();
    std::vector<iovec> rest(pieces, pieces + count);
    size_t first = 0;
    skipPieceBytes(rest, first, 0);
    while (first < rest.size()) {
        // writev takes at most IOV_MAX pieces in one call: where that is 1024, 2500 pieces need at
        // least three rounds.
        const int batch = static_cast<int>(std::min<size_t>(rest.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd_, rest.data() + first, batch);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        // No progress and no errno either; going round again could loop forever.
        if (n == 0) fail(EIO);
        skipPieceBytes(rest, first, static_cast<size_t>(n));
    }
}

int64_t OutputFile::seek(int64_t offset, int whence) {
    // Seeking counts as writing: even asking for the position empties an existing file. seekable
    // leaves it alone.
    beginWriting();
    return ::lseek(fd_, static_cast<off_t>(offset), whence);
}

bool OutputFile::seekable() const { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_CUR) >= 0; }

// Unlike the destructor, this also removes a file that existed before or has been written to.
bool OutputFile::discard() {
    if (!ownsFd_ || fd_ < 0) return false;
    const auto mine = identityOfDescriptor(fd_);
    struct stat st {};
    const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    const bool removed = regular && mine && identityOfPath(path_) == mine && ::unlink(path_.c_str()) == 0;
    ::close(fd_);
    fd_ = -1;
    return removed;
}

void OutputFile::finish() {
    if (!ownsFd_) return;
    beginWriting();
    const int fd = fd_;
    // Given up before close is checked, so that the destructor does not close the same descriptor
    // number again after a failure.
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
}

}  // namespace PellixHost
