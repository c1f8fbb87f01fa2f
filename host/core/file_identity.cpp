/*
 * Reduces what stat or fstat reports to a device, an inode and a regular-file flag, so that a path
 * and an open descriptor can be compared.
 */
#include "host/core/file_identity.h"

#include <sys/stat.h>

namespace PellixHost {

namespace {
std::optional<FileIdentity> identityOf(const struct stat& st) { return FileIdentity{st.st_dev, st.st_ino, S_ISREG(st.st_mode)}; }
}  // namespace

std::optional<FileIdentity> identityOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> identityOfDescriptor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identityOf(st);
}

}  // namespace PellixHost
