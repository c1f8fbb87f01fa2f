#include "host/io/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/io/plane_pieces.h"

namespace PellixHost {

namespace {

// The file a path names once symbolic links are followed, even a link to a file not there yet
// (the new file takes the place of what the link points to, not of the link).
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), PATH_MAX);
        if (n <= 0) return path;
        std::string next(target.data(), static_cast<size_t>(n));
        const size_t slash = path.find_last_of('/');
        if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = next;
    }
    return path;
}

// A name of our own beside the target: hidden, and told apart from any other run's.
std::string temporaryName(const std::string& base) {
    static thread_local std::mt19937 random{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = (base.size() <= 200 ? "." + base : std::string()) + ".pellix-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, ExistingOutput existing) {
    if (path == "-") {
        name_ = "standard output";
        openStream(STDOUT_FILENO);
        return;
    }
    name_ = "'" + path + "'";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw HostError("cannot write " + name_ + ": it is a directory");
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A pipe, a device or a socket takes the bytes as they come; there is nothing to replace.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) throw HostError("cannot write " + name_ + ": " + std::strerror(errno));
        ownsFd_ = true;
        openStream(fd);
        return;
    }
    openReplacement(followLinks(path), existing);
}

void OutputFile::openStream(int fd) {
    fd_ = fd;
    struct stat st {};
    regularStream_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void OutputFile::openReplacement(const std::string& target, ExistingOutput existing) {
    const size_t slash = target.find_last_of('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    base_ = slash == std::string::npos ? target : target.substr(slash + 1);
    keepExisting_ = existing == ExistingOutput::Keep;
    file_ = true;
    struct stat st {};
    existed_ = ::stat(target.c_str(), &st) == 0;
    if (existed_ && keepExisting_) throw HostError(name_ + " exists, and --no-overwrite keeps it: name another output");
    // The new file replaces the old one by its name alone; refuse now what could not have been
    // written in place either, rather than after all the work.
    if (existed_ && ::access(target.c_str(), W_OK) != 0)
        throw HostError("cannot write " + name_ + ": " + std::strerror(errno));
    dirFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) throw HostError("cannot create " + name_ + ": " + std::strerror(errno));
    if (existed_) {
        // In a folder like /tmp only the owner of a file may replace it.
        struct stat dir {};
        if (::fstat(dirFd_, &dir) == 0 && (dir.st_mode & S_ISVTX) && ::geteuid() != 0 && st.st_uid != ::geteuid() &&
            dir.st_uid != ::geteuid()) {
            close();
            throw HostError("cannot replace " + name_ + ": it belongs to another user, in a folder where only the "
                            "owner may replace a file");
        }
    }
    const mode_t mode = existed_ ? (st.st_mode & 0777) : 0666;
    // Without a name, the file vanishes with the process however it ends (SIGKILL included).
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a hidden name beside the target.
        for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
            tempName_ = temporaryName(base_);
            fd_ = ::openat(dirFd_, tempName_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ < 0 && errno != EEXIST) break;
        }
    }
    if (fd_ < 0) {
        const int error = errno;
        tempName_.clear();
        close();
        throw HostError("cannot create " + name_ + ": " + std::strerror(error));
    }
    ownsFd_ = true;
    // The umask took its share of the mode; a replacement keeps the old file's.
    if (existed_) (void)::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
    if (!finished_) discard();
}

void OutputFile::fail(int error) {
    failed_ = true;
    if (error == EPIPE)
        throw ReaderClosed("cannot write to " + name_ + ": the reader closed the pipe (" + std::strerror(error) + ")");
    throw HostError("cannot write to " + name_ + ": " + std::strerror(error));
}

void OutputFile::write(const void* data, size_t size) {
    const iovec piece{const_cast<void*>(data), size};
    write(&piece, 1);
}

void OutputFile::write(const iovec* pieces, size_t count) {
    if (fd_ < 0) throw HostError("cannot write to " + name_ + ": it is closed");
    const off_t before = regularStream_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
    std::vector<iovec> rest(pieces, pieces + count);
    size_t first = 0;
    skipPieceBytes(rest, first, 0);
    while (first < rest.size()) {
        const int batch = static_cast<int>(std::min<size_t>(rest.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd_, rest.data() + first, batch);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            // Standard output into a file ends after the last whole write, not inside a frame.
            if (before >= 0 && ::ftruncate(fd_, before) == 0) (void)::lseek(fd_, before, SEEK_SET);
            fail(error);
        }
        skipPieceBytes(rest, first, static_cast<size_t>(n));
    }
}

int64_t OutputFile::seek(int64_t offset, int whence) { return ::lseek(fd_, static_cast<off_t>(offset), whence); }

bool OutputFile::seekable() const { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_CUR) >= 0; }

void OutputFile::finish() {
    if (finished_) return;
    if (failed_) throw HostError(name_ + " cannot be finished after a failed write");
    if (!replacesFile()) {
        finished_ = true;
        if (ownsFd_) {
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) fail(errno);
        }
        return;
    }
    // The data reaches the disk before the name does: after a crash the target holds the old
    // file or the new one, never an empty one.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) fail(errno);
    std::string named = tempName_;
    if (named.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int tries = 0; tries < 100 && named.empty(); ++tries) {
            const std::string candidate = temporaryName(base_);
            if (::linkat(AT_FDCWD, self.c_str(), dirFd_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) named = candidate;
            else if (errno != EEXIST) fail(errno);
        }
        if (named.empty()) fail(EEXIST);
        tempName_ = named;
    }
    // --no-overwrite holds to the end: a file that appeared meanwhile is not replaced either.
    const bool placed = keepExisting_ ? ::linkat(dirFd_, named.c_str(), dirFd_, base_.c_str(), 0) == 0 &&
                                            ::unlinkat(dirFd_, named.c_str(), 0) == 0
                                      : ::renameat(dirFd_, named.c_str(), dirFd_, base_.c_str()) == 0;
    if (!placed) {
        const int error = errno;
        failed_ = true;
        if (keepExisting_ && error == EEXIST)
            throw HostError(name_ + " appeared during the run, and --no-overwrite keeps it");
        throw HostError("cannot put the new file in the place of " + name_ + ": " + std::strerror(error));
    }
    tempName_.clear();
    finished_ = true;
    const int closed = ::close(fd_);
    fd_ = -1;
    (void)::fsync(dirFd_);
    close();
    if (closed != 0) throw HostError("cannot write to " + name_ + ": " + std::strerror(errno));
}

void OutputFile::discard() {
    if (!tempName_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    tempName_.clear();
    close();
    finished_ = true;
}

std::string OutputFile::describeKept() const {
    return file_ && existed_ ? name_ + " is left as it was before the run" : "";
}

void OutputFile::close() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
}

}  // namespace PellixHost
