// Which file a path or a descriptor is, whatever its spelling (symlinks, "./", hard links).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace PellixHost {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;  // a regular file, as opposed to a pipe, a terminal or a device
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

// Two spellings of one regular file; pipes and devices are never "the same file" here, since
// reading one and writing another of them destroys nothing.
inline bool sameRegularFile(const FileIdentity& a, const FileIdentity& b) { return a.regular && b.regular && a == b; }

// Empty when there is no such file (or it cannot be looked at).
std::optional<FileIdentity> identityOfPath(const std::string& path);
std::optional<FileIdentity> identityOfDescriptor(int fd);

}  // namespace PellixHost
